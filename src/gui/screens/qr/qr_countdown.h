#pragma once

#include <QDateTime>

#include <chrono>

// Periods of the QR pages: the sign-in status poll and the countdown tick.
struct QrScreenTimings
{
    std::chrono::milliseconds poll{3000};
    std::chrono::milliseconds tick{1000};
};

// The time left until a QR code's expiry.
class QrCountdown final
{
public:
    QrCountdown() = delete;

    // Negative once the expiry has passed.
    static std::chrono::milliseconds left(const QDateTime &expiry, const QDateTime &now)
    {
        return std::chrono::milliseconds(now.msecsTo(expiry));
    }
    // What the page shows: whole seconds, fractions dropped, never below zero.
    static int shownSeconds(std::chrono::milliseconds left)
    {
        return left.count() <= 0 ? 0 : int(left.count() / 1000);
    }
};
