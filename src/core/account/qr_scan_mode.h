#pragma once

#include <QString>

// Which scanned texts the QR scanner hands back to the screen that opened it.
enum class QrScanMode
{
    tunnelLink,
    loginNonce,
    handoff,
    either,
    referralLink
};

// Whether `mode` accepts `text`. The mode only filters; the caller reads the text itself.
bool qrScanModeAccepts(QrScanMode mode, const QString &text);
