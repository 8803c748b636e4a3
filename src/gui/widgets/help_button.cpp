#include "widgets/help_button.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/bottom_sheet.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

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

QWidget *HelpButton::buildSheetContent() const
{
    const auto l10n = AppLocalizations::of(this);
    const Spacing &s = Theme::current().spacing;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("help_sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.xl, s.sm, s.xl, s.lg);
    column->setSpacing(0);
    auto add = [column](QWidget *w, int spaceAfter) {
        column->addWidget(w);
        if (spaceAfter > 0)
            column->addSpacing(spaceAfter);
    };
    auto *title = new Label(m_title, Label::Style::titleLarge);
    title->setObjectName(QStringLiteral("help_title"));
    auto *body = new Label(m_body, Label::Style::bodyMedium);
    body->setObjectName(QStringLiteral("help_body"));
    auto *heading = new Label(l10n ? l10n->helpWhenToEnable() : QString(), Label::Style::labelLarge,
                              Label::Tone::primary);
    heading->setObjectName(QStringLiteral("help_when_heading"));
    auto *when = new Label(m_whenToUse, Label::Style::bodyMedium);
    when->setObjectName(QStringLiteral("help_when"));
    for (Label *label : {title, body, heading, when}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }
    add(title, s.md);
    add(body, s.lg);
    add(heading, s.xs);
    add(when, s.md);
    auto *close = new TextButton(l10n ? l10n->close() : QString());
    close->setObjectName(QStringLiteral("help_close"));
    // The button keeps to the right edge in either reading direction.
    column->addWidget(close, 0, Qt::AlignRight | Qt::AlignAbsolute);
    return content;
}

void HelpButton::showSheet()
{
    QWidget *content = buildSheetContent();
    auto *close = content->findChild<TextButton *>(QStringLiteral("help_close"));
    connect(close, &QPushButton::clicked, content, [content] {
        if (auto *sheet = BottomSheet::of(content))
            sheet->close();
    });
    startDetached(BottomSheet::open(this, content), QStringLiteral("help sheet"));
}
