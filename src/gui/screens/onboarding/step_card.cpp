/*
 * Shows one step of a tour as a card with title, text, progress and the Skip, Back and Next
 * buttons. setStep() stores the step and its position, and retranslate() turns them into the
 * card's wording, again on each language change. Button clicks leave the card only as signals; it
 * does not change the step itself, so a new one appears when setStep() is called.
 */
#include "screens/onboarding/step_card.h"

#include "l10n/app_localizations.h"
#include "screens/onboarding/tour_badge.h"
#include "theme/theme.h"
#include "widgets/filled_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

StepCard::StepCard(QWidget *parent)
    : QWidget(parent)
    , m_badge(new TourBadge)
    , m_progress(new Label(QString(), Label::Style::labelSmall, Label::Tone::muted))
    , m_title(new Label(QString(), Label::Style::titleMedium))
    , m_body(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_skip(new TextButton)
    , m_back(new TextButton)
    , m_next(new FilledButton)
{
    setObjectName(QStringLiteral("tour_card"));
    // Clicks on the card stay on it; only the dimmed area around it advances the tour.
    setAttribute(Qt::WA_NoMousePropagation);
    m_progress->setObjectName(QStringLiteral("tour_progress"));
    m_title->setObjectName(QStringLiteral("tour_title"));
    m_body->setObjectName(QStringLiteral("tour_body"));
    m_skip->setObjectName(QStringLiteral("tour_skip"));
    m_back->setObjectName(QStringLiteral("tour_back"));
    m_next->setObjectName(QStringLiteral("tour_next"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // Wrapped lines may run to the edge, and some glyphs reach a pixel past their advance.
    for (Label *text : {m_title, m_body}) {
        text->setWordWrap(true);
        text->setContentsMargins(2, 0, 2, 0);
    }

    const Theme &theme = Theme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(theme.spacing.sm);
    auto *head = new QHBoxLayout;
    head->setSpacing(theme.spacing.sm);
    head->addWidget(m_badge);
    head->addStretch(1);
    head->addWidget(m_progress);
    column->addLayout(head);
    column->addWidget(m_title);
    column->addWidget(m_body);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(theme.spacing.sm);
    actions->addWidget(m_skip);
    actions->addStretch(1);
    actions->addWidget(m_back);
    actions->addWidget(m_next);
    column->addSpacing(theme.spacing.xs);
    column->addLayout(actions);

    // Enter presses the button that has the focus, as Space does.
    for (QPushButton *button :
         {static_cast<QPushButton *>(m_skip), static_cast<QPushButton *>(m_back),
          static_cast<QPushButton *>(m_next)})
        button->setAutoDefault(true);
    connect(m_next, &QAbstractButton::clicked, this, &StepCard::nextRequested);
    connect(m_skip, &QAbstractButton::clicked, this, &StepCard::skipRequested);
    connect(m_back, &QAbstractButton::clicked, this, &StepCard::backRequested);
    // Focus given to the card goes to Next, so Enter is enough to move on.
    setFocusProxy(m_next);
    orderFocus({m_skip, m_back, m_next});
    // Back and the badge stay hidden until setStep() says whether the step has them.
    m_back->hide();
    m_badge->hide();
    retranslate();
}

// `index` counts from zero and `total` is the number of steps. Index and total must be stored
// before retranslate(), which derives the progress text and the label of Next from them.
void StepCard::setStep(const OnboardingStepDefinition &step, int index, int total, bool isNew,
                       bool hasBack)
{
    m_step = step;
    m_index = index;
    m_total = total;
    m_isNew = isNew;
    m_badge->setVisible(isNew);
    m_back->setVisible(hasBack);
    // Title and body arrive as finished texts. retranslate() does not renew them, so after a
    // language change the step has to be set again to show them in the new language.
    m_title->setText(step.title);
    m_body->setText(step.body);
    retranslate();
}

void StepCard::retranslate()
{
    const auto texts = AppLocalizations::current();
    if (!texts)
        return;
    // With four steps, index 2 shows progress 3 of 4 and Next; index 3 shows 4 of 4 and Done.
    const bool last = m_index + 1 >= m_total;
    m_badge->setText(texts->onboardingNewBadge());
    m_progress->setText(texts->onboardingProgress(m_index + 1, m_total));
    m_skip->setText(texts->onboardingSkip());
    m_back->setText(texts->onboardingBack());
    m_next->setText(last ? texts->onboardingDone() : texts->onboardingNext());
    m_skip->setAccessibleName(m_skip->text());
    m_back->setAccessibleName(m_back->text());
    m_next->setAccessibleName(m_next->text());
    setAccessibleName(m_step.title);
    // Assistive tools get the progress before the body, so m_progress must already have its new
    // text.
    setAccessibleDescription(m_progress->text() + u' ' + m_step.body);
}

void StepCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void StepCard::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path. Half a pixel of inset keeps the stroke inside
    // the widget and on whole pixels: a card 200 wide is drawn from 0.5 to 199.5, and its border
    // covers 0 to 1 and 199 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.setBrush(theme.colors.surface);
    painter.drawRoundedRect(box, radius, radius);
}
