#pragma once

#include "speedtest/speed_test_progress.h"

#include <QObject>

// The progress stream of one running speed test. Deleting it stops the reports; the test itself
// runs on to its end (its result still reaches the result callback and the history).
class SpeedTestRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeedTestRun)

public:
    explicit SpeedTestRun(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    bool isClosed() const { return m_closed; }
    void report(const SpeedTestProgress &event)
    {
        if (!m_closed)
            emit progress(event);
    }
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        emit closed();
    }

signals:
    void progress(const SpeedTestProgress &event);
    // The test has ended; an error-free result has been saved by then.
    void closed();

private:
    bool m_closed = false;
};
