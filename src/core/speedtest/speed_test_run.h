#pragma once

#include "speedtest/speed_test_progress.h"

#include <QObject>

// The progress stream of one running speed test. Stopping or deleting it stops everything it
// delivers: no more reports, no end and no result for the result callback. The test itself runs
// on to its end on the wire, and an error-free result still goes to the history.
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
    bool isStopped() const { return m_stopped; }
    void report(const SpeedTestProgress &event)
    {
        if (!m_closed && !m_stopped)
            emit progress(event);
    }
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        if (!m_stopped)
            emit closed();
    }
    // The one who started the test no longer wants to hear of it.
    void stop() { m_stopped = true; }

signals:
    void progress(const SpeedTestProgress &event);
    // The test has ended; an error-free result has been saved by then.
    void closed();

private:
    bool m_closed = false;
    bool m_stopped = false;
};
