/*
 * Shows how much traffic was used in a period, either against a quota with a bar and the
 * remainder, or as a plain total marked unlimited. setReport stores the report and refresh derives
 * everything shown from that copy, so a change of language or style can redraw the card without a
 * new report.
 */
#include "screens/stats/quota_card.h"

#include "l10n/app_localizations.h"
#include "screens/signin/reading_alignment.h"
#include "screens/stats/fill_bar.h"
#include "stats/quota_figures.h"
#include "stats/usage_format.h"
#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/tinted_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kBarHeight = 8;
}

QuotaCard::QuotaCard(QWidget *parent)
    : QWidget(parent)
    , m_title(new Label(QString(), Label::Style::titleMedium))
    , m_pill(new TintedBox(Inks::primary, 0.15, 10))
    , m_pillText(new Label(QString(), Label::Style::labelSmall, Label::Tone::primary))
    , m_used(new Label(QString(), Label::Style::headlineSmall))
    , m_of(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_bar(new FillBar(kBarHeight))
    , m_remaining(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_planRow(new QWidget)
    , m_plan(new Label(QString(), Label::Style::labelMedium, Label::Tone::muted))
{
    setObjectName(QStringLiteral("quota_card"));
    const Theme &theme = Theme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    QVBoxLayout *body = card->body();
    body->setSpacing(theme.spacing.md);

    auto *head = new QHBoxLayout;
    head->setSpacing(theme.spacing.sm);
    head->addWidget(new IconLabel(QStringLiteral("bar_chart"), 22, Inks::primary));
    m_title->setObjectName(QStringLiteral("quota_title"));
    head->addWidget(m_title, 1);
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(theme.spacing.sm, theme.spacing.xxs, theme.spacing.sm,
                                theme.spacing.xxs);
    m_pill->setObjectName(QStringLiteral("quota_unlimited"));
    m_pillText->setObjectName(QStringLiteral("quota_unlimited_text"));
    pillRow->addWidget(m_pillText);
    head->addWidget(m_pill);
    body->addLayout(head);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(theme.spacing.sm);
    m_used->setObjectName(QStringLiteral("quota_used"));
    // Starts from the label's own font, so only the weight differs from its style.
    QFont bold = m_used->font();
    bold.setBold(true);
    m_used->setFont(bold);
    m_of->setObjectName(QStringLiteral("quota_of"));
    m_of->setWordWrap(true);
    // Both labels are set on a common baseline, so the large figure and the smaller text beside it
    // read as one line.
    figures->addWidget(m_used, 0, Qt::AlignBaseline);
    figures->addWidget(m_of, 1, Qt::AlignBaseline);
    body->addLayout(figures);

    m_bar->setObjectName(QStringLiteral("quota_bar"));
    body->addWidget(m_bar);
    m_remaining->setObjectName(QStringLiteral("quota_remaining"));
    body->addWidget(m_remaining);

    auto *planRow = new QHBoxLayout(m_planRow);
    planRow->setContentsMargins(0, 0, 0, 0);
    planRow->setSpacing(theme.spacing.xs);
    planRow->addWidget(new IconLabel(QStringLiteral("award"), 18, Inks::muted));
    m_plan->setObjectName(QStringLiteral("quota_plan"));
    m_plan->setAlignment(readingAlignment());
    planRow->addWidget(m_plan, 1);
    body->addWidget(m_planRow);
    // Fills the card from a default report, so its texts and visibility are settled before
    // setReport is first called.
    refresh();
}

// Turns the report's period code into a translated label. Anything but the three codes tested
// here, including an empty one, is labelled as seven days.
QString QuotaCard::_periodLabel(const QString &period)
{
    const auto texts = AppLocalizations::current();
    if (period == u"1d")
        return texts->statsPeriod1d();
    if (period == u"30d")
        return texts->statsPeriod30d();
    if (period == u"90d")
        return texts->statsPeriod90d();
    return texts->statsPeriod7d();
}

void QuotaCard::setReport(const UsageReport &report)
{
    m_report = report;
    refresh();
}

// Sets each part for both cases, limited and unlimited, because the same card may be given one
// kind of report after the other.
void QuotaCard::refresh()
{
    const auto texts = AppLocalizations::current();
    const QuotaFigures figures = QuotaFigures::of(m_report);
    m_title->setText(texts->statsUsageTitle());
    m_pillText->setText(texts->statsUnlimited());
    m_pill->setVisible(figures.unlimited);
    m_used->setText(UsageFormat::_formatBytes(m_report.totalBytes));
    // Without a quota there is no total to compare with, so the text names the period instead.
    m_of->setText(figures.unlimited ? texts->statsUsedInPeriod(_periodLabel(m_report.period))
                                    : texts->statsUsedOf(UsageFormat::_formatBytes(figures.total)));
    m_bar->setVisible(!figures.unlimited);
    // FillBar limits the fraction to the range 0 to 1, so use beyond the quota shows as a full
    // bar.
    m_bar->setFraction(figures.fraction);
    // An invalid colour sends the bar back to the theme's primary, which clears the warning colour
    // of an earlier report.
    m_bar->setColor(figures.warning ? Theme::warningStrong() : QColor());
    m_remaining->setVisible(!figures.unlimited);
    m_remaining->setText(texts->statsRemaining(UsageFormat::_formatBytes(m_report.quotaRemaining)));
    m_remaining->setTone(figures.warning ? Label::Tone::warningStrong : Label::Tone::muted);
    QFont font = m_remaining->font();
    // The normal weight is set explicitly, or the label would stay bold after a warning has
    // passed.
    font.setWeight(figures.warning ? QFont::DemiBold : QFont::Normal);
    m_remaining->setFont(font);
    // Hiding the row's widget takes the award icon away together with the empty text.
    m_planRow->setVisible(!m_report.plan.isEmpty());
    // toUpper does not follow the user's locale, so a plan's name is capitalised the same way in
    // each language.
    m_plan->setText(m_report.plan.toUpper());
}

void QuotaCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The bar and the remainder label keep the colour and font they were given, so a style change
    // has to set them again as well.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        refresh();
}
