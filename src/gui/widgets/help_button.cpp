/*
 * Keeps three help texts and shows them in a bottom sheet on a click. showSheet() has
 * buildSheetContent() make the content, remembers it in m_openSheet and hands it to BottomSheet.
 * The labels are created empty and fill() finds them by object name, so the names in both methods
 * must match. New texts or a change of language run fill() again on the open content. m_openSheet
 * is a QPointer, so it turns null when the content is deleted.
 */
#include "widgets/help_button.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/bottom_sheet.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QVBoxLayout>

HelpButton::HelpButton(const QString &title, const QString &body, const QString &whenToUse,
                       int iconSize, QWidget *parent)
    : IconButton(QStringLiteral("help"), title, iconSize, parent)
    , m_title(title)
    , m_body(body)
    , m_whenToUse(whenToUse)
{
    setObjectName(QStringLiteral("help_button"));
    setFocusPolicy(Qt::TabFocus);
    connect(this, &IconButton::clicked, this, &HelpButton::showSheet);
}

void HelpButton::setTexts(const QString &title, const QString &body, const QString &whenToUse)
{
    m_title = title;
    m_body = body;
    m_whenToUse = whenToUse;
    setLabel(title);
    if (m_openSheet)
        fill(m_openSheet);
}

void HelpButton::changeEvent(QEvent *event)
{
    IconButton::changeEvent(event);
    // This renews only the heading and Close; the title, body and advice stay as last given until
    // setTexts() brings new ones.
    if (event->type() == QEvent::LanguageChange && m_openSheet)
        fill(m_openSheet);
}

void HelpButton::fill(QWidget *content) const
{
    // Without localizations the heading and Close become empty rather than keep their former
    // words.
    const auto l10n = AppLocalizations::of(this);
    const auto set = [content](const char *name, const QString &text) {
        if (auto *label = content->findChild<QLabel *>(QLatin1String(name)))
            label->setText(text);
    };
    set("help_title", m_title);
    set("help_body", m_body);
    set("help_when_heading", l10n ? l10n->helpWhenToEnable() : QString());
    set("help_when", m_whenToUse);
    if (auto *close = content->findChild<TextButton *>(QStringLiteral("help_close")))
        close->setText(l10n ? l10n->close() : QString());
}

QWidget *HelpButton::buildSheetContent() const
{
    const Spacing &s = Theme::current().spacing;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("help_sheet"));
    // Persian letters at a line's end draw a few pixels past their advance: the texts keep that
    // room inside their own edges, so the label does not cut it off, and stand where they did.
    const int inkRoom = s.xs;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.xl - inkRoom, s.sm, s.xl - inkRoom, s.lg);
    // The gaps differ from text to text, so add() puts each one in itself.
    column->setSpacing(0);
    auto add = [column](QWidget *w, int spaceAfter) {
        column->addWidget(w);
        if (spaceAfter > 0)
            column->addSpacing(spaceAfter);
    };
    auto *title = new Label(QString(), Label::Style::titleLarge);
    title->setObjectName(QStringLiteral("help_title"));
    auto *body = new Label(QString(), Label::Style::bodyMedium);
    body->setObjectName(QStringLiteral("help_body"));
    auto *heading = new Label(QString(), Label::Style::labelLarge, Label::Tone::primary);
    heading->setObjectName(QStringLiteral("help_when_heading"));
    auto *when = new Label(QString(), Label::Style::bodyMedium);
    when->setObjectName(QStringLiteral("help_when"));
    for (Label *label : {title, body, heading, when}) {
        label->setWordWrap(true);
        // AlignLeading is the left edge, or the right one in a right-to-left layout.
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        label->setContentsMargins(inkRoom, 0, inkRoom, 0);
    }
    add(title, s.md);
    add(body, s.lg);
    add(heading, s.xs);
    add(when, s.md);
    auto *close = new TextButton;
    close->setObjectName(QStringLiteral("help_close"));
    // The button keeps to the right edge in either reading direction.
    column->addWidget(close, 0, Qt::AlignRight | Qt::AlignAbsolute);
    // This comes last because fill() searches the children of content, and the widgets become that
    // when they join its layout.
    fill(content);
    return content;
}

void HelpButton::showSheet()
{
    QWidget *content = buildSheetContent();
    m_openSheet = content;
    auto *close = content->findChild<TextButton *>(QStringLiteral("help_close"));
    // The sheet is looked up at the click, as it is opened only after this connection is made.
    // With content as the context, the connection ends when the content is deleted.
    connect(close, &QPushButton::clicked, content, [content] {
        if (auto *sheet = BottomSheet::of(content))
            sheet->close();
    });
    startDetached(BottomSheet::open(this, content), QStringLiteral("help sheet"));
}
