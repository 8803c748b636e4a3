/*
 * Shows either the daily chart or a "no data" label inside one card. setReport() copies the byte
 * counts of the series, in order, into the chart and decides which of the two is visible. Texts
 * are set apart from the data, so a change of language leaves the shown values alone.
 */
#include "screens/stats/sparkline_card.h"

#include "l10n/app_localizations.h"
#include "screens/stats/sparkline_painter.h"
#include "theme/theme.h"
#include "widgets/card.h"
#include "widgets/label.h"

#include <QEvent>
#include <QVBoxLayout>

SparklineCard::SparklineCard(QWidget *parent)
    : QWidget(parent)
    , m_title(new Label(QString(), Label::Style::titleMedium))
    , m_chart(new SparklinePainter)
    , m_noData(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
{
    setObjectName(QStringLiteral("sparkline_card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    card->body()->setSpacing(Theme::current().spacing.md);
    m_title->setObjectName(QStringLiteral("sparkline_title"));
    m_noData->setObjectName(QStringLiteral("sparkline_no_data"));
    m_noData->setWordWrap(true);
    card->body()->addWidget(m_title);
    card->body()->addWidget(m_chart);
    card->body()->addWidget(m_noData);
    retranslate();
    // A default report settles which of chart and label is visible before the first real one
    // arrives; without it neither would have been hidden yet.
    setReport(UsageReport());
}

void SparklineCard::setReport(const UsageReport &report)
{
    QList<qint64> values;
    values.reserve(report.series.size());
    for (const UsagePoint &point : report.series)
        values.append(point.bytes);
    m_chart->setValues(values);
    // Only an empty series hides the chart: days that all carry zero bytes still count as data.
    m_chart->setVisible(!values.isEmpty());
    m_noData->setVisible(values.isEmpty());
}

void SparklineCard::retranslate()
{
    const auto texts = AppLocalizations::current();
    m_title->setText(texts->statsSparklineTitle());
    m_noData->setText(texts->statsNoData());
}

void SparklineCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
