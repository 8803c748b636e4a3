/*
 * Builds a picker sheet from a list of rows and turns the way it was closed into an optional
 * index. content() lays out the caption and the tiles, and a clicked tile closes the surrounding
 * sheet with its own position in the list. open() waits for that answer and reads it back as an
 * int. A caller may add controls through column() between the two calls; if these close the sheet
 * with another type of value, the caller has to await BottomSheet::open() itself, as the DNS
 * picker does.
 */
#include "screens/settings/choice_sheet.h"

#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The width of the check mark that leads the chosen row, and its gap.
constexpr int kCheckRoom = 34;

// The leading widget keeps its own width and the label takes the rest through its stretch of 1,
// which gives the reading alignment room to act.
QWidget *titleWith(QWidget *leading, const QString &label, bool selected, QWidget *tile)
{
    auto *box = new QWidget(tile);
    box->setProperty("title", label);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.md);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    auto *text = new Label(label, Label::Style::titleSmall,
                           selected ? Label::Tone::primary : Label::Tone::normal, box);
    // Latin names stay on the reading side in a right-to-left language too.
    text->setAlignment(readingAlignment());
    row->addWidget(text, 1);
    return box;
}
} // namespace

QWidget *ChoiceSheet::content(const QString &name, const QString &caption,
                              const QList<ChoiceRow> &rows, QWidget *anchor)
{
    const Theme &theme = Theme::current();
    QWidget *content = anchor ? BottomSheet::prepare(anchor) : new QWidget;
    content->setObjectName(name);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, theme.spacing.sm, 0, theme.spacing.lg);
    column->setSpacing(0);
    // Each part is built in the content, which is in its sheet already: a widget moved under a
    // new parent is styled again.
    auto *heading = new Label(caption, Label::Style::titleLarge, Label::Tone::normal, content);
    column->addWidget(heading);
    heading->setObjectName(name + QStringLiteral("_caption"));
    heading->setAlignment(readingAlignment());
    heading->setContentsMargins(theme.spacing.xl, 0, theme.spacing.xl, theme.spacing.sm);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ChoiceRow &choice = rows.at(i);
        auto *row = new ListTile(choice.label, QString(),
                                 choice.selected ? QStringLiteral("check") : QString(), content);
        column->addWidget(row);
        row->setObjectName(choice.objectName);
        row->setClickable(true);
        if (choice.leading)
            row->setTitleWidget(titleWith(choice.leading(), choice.label, choice.selected, row));
        else if (!choice.icon.isEmpty())
            row->setTitleWidget(titleWith(
                new IconLabel(choice.icon, 22, choice.selected ? Inks::primary : Inks::muted),
                choice.label, choice.selected, row));
        if (choice.selected)
            row->titleLabel()->setTone(Label::Tone::primary);
        row->titleLabel()->setAlignment(readingAlignment());
        if (!choice.selected) {
            // Keeps the labels of every row in line with the checked one's.
            if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
                row->setContentsMargins(0, 0, kCheckRoom, 0);
            else
                row->setContentsMargins(kCheckRoom, 0, 0, 0);
        }
        // The index is captured by value and sent as an int, the type open() reads back: the third
        // row answers 2. The sheet is looked up at the click, because content built without an
        // anchor has no sheet yet at this point.
        QObject::connect(row, &ListTile::clicked, content, [content, i] {
            if (BottomSheet *sheet = BottomSheet::of(content))
                sheet->close(QVariant::fromValue(int(i)));
        });
    }
    return content;
}

// `content` must come from content(), which installs a QVBoxLayout; the cast does not check it.
QVBoxLayout *ChoiceSheet::column(QWidget *content)
{
    return static_cast<QVBoxLayout *>(content->layout());
}

QCoro::Task<std::optional<int>> ChoiceSheet::open(QWidget *anchor, QWidget *content)
{
    auto opened = BottomSheet::open(anchor, content);
    const QVariant answer = co_await std::move(opened);
    // This test has to come before toInt(), which would turn the invalid answer of a dismissed
    // sheet into 0, the index of the first row.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toInt();
}
