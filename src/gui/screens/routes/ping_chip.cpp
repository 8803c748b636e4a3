/*
 * Turns an optional latency into a short coloured text and hides itself without one; the value is
 * kept so that a language change can rebuild the text.
 */
#include "screens/routes/ping_chip.h"

#include "l10n/app_localizations.h"
#include "routing/location_list_rules.h"

#include <QEvent>

PingChip::PingChip(QWidget *parent)
    : Label({}, Label::Style::labelMedium, Label::Tone::good, parent)
{
    setObjectName(QStringLiteral("ping_chip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PingChip::setLatency(std::optional<qint64> ms)
{
    m_ms = ms;
    // With no value the old tone stays, which does not show because the chip is hidden below.
    if (ms)
        setTone(LocationListRules::pingTone(*ms) == LocationListRules::Tone::good ? Tone::good
                                                                                  : Tone::warning);
    retranslate();
    setVisible(ms.has_value());
}

void PingChip::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!m_ms || !texts) {
        setText(QString());
        return;
    }
    setText(QString::number(*m_ms) + u' ' + texts->unitMs());
}

void PingChip::changeEvent(QEvent *event)
{
    Label::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
