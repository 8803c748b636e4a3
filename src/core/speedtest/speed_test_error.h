#pragma once

#include <QString>

#include <stdexcept>

// A speed-test phase failed; what() is the text a failed result carries.
class SpeedTestError final : public std::runtime_error
{
public:
    explicit SpeedTestError(const QString &text, bool timedOut = false)
        : std::runtime_error(text.toStdString())
        , m_timedOut(timedOut)
    {
    }
    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut;
};
