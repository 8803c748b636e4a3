#pragma once

#include <QString>

#include <optional>

// The texts that devices pass to each other through QR codes. Prefixes compare exactly, letter
// case included; the sign-in and hand-off prefixes do not begin with the tunnel-link one.
class QrPayload
{
public:
    QrPayload() = delete;

    static QString tunnelPrefix() { return QStringLiteral("tavrin://"); }
    static QString loginPrefix() { return QStringLiteral("tavrin-login://"); }
    static QString handoffPrefix() { return QStringLiteral("tavrin-handoff://"); }

    // A sign-in request: the nonce as a form-encoded query value under "n".
    static QString loginRequest(const QString &nonce);
    // A device hand-off: the nonce exactly as the control plane issued it.
    static QString handoff(const QString &nonce);
    // The hand-off token of a scanned text: the first prefix removed, white space trimmed;
    // nothing when that leaves nothing.
    static std::optional<QString> handoffToken(const QString &scanned);
};

// The nonce of a scanned sign-in request, or nothing.
std::optional<QString> parseQrLoginNonce(const QString &scanned);

// The referral code of a link (query key "ref", else the path segment after "r"), in upper case,
// or nothing when there is none or it is not 4 to 32 letters, digits, "_" or "-".
std::optional<QString> parseReferralCode(const QString &text);
