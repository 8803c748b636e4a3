#pragma once

#include "account/qr_scan_mode.h"

#include <QStringList>

#include <optional>

// The scanner's choice over detection events: the first text its mode accepts, exactly once.
class QrScannerScreenState final
{
public:
    explicit QrScannerScreenState(QrScanMode mode)
        : m_mode(mode)
    {
    }

    QrScanMode mode() const { return m_mode; }
    bool done() const { return m_done; }

    // The texts of one picture's codes in order: the first accepted one, which ends the scan;
    // empty texts and refused ones are skipped, and every event after the end gives nothing.
    std::optional<QString> onDetection(const QStringList &texts);

private:
    QrScanMode m_mode;
    bool m_done = false;
};
