/*
 * Picks the first non-empty text the mode accepts and latches m_done, so a scan yields at most one
 * result.
 */
#include "screens/qr/qr_scanner_screen_state.h"

std::optional<QString> QrScannerScreenState::onDetection(const QStringList &texts)
{
    if (m_done)
        return std::nullopt;
    for (const QString &text : texts) {
        if (!text.isEmpty() && qrScanModeAccepts(m_mode, text)) {
            m_done = true;
            return text;
        }
    }
    return std::nullopt;
}
