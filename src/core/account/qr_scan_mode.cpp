/*
 * Decides whether a scanned text suits the current scan mode, by its prefix alone for all modes
 * but referral links.
 */
#include "account/qr_scan_mode.h"

#include "account/qr_payload.h"

bool qrScanModeAccepts(QrScanMode mode, const QString &text)
{
    const bool tunnel = text.startsWith(QrPayload::tunnelPrefix());
    const bool login = text.startsWith(QrPayload::loginPrefix());
    switch (mode) {
    case QrScanMode::tunnelLink:
        return tunnel;
    case QrScanMode::loginNonce:
        return login;
    case QrScanMode::handoff:
        return text.startsWith(QrPayload::handoffPrefix());
    case QrScanMode::either:
        return tunnel || login;
    case QrScanMode::referralLink:
        // Referral links have no prefix of their own, so the text must yield a valid code.
        return parseReferralCode(text).has_value();
    }
    return false;
}
