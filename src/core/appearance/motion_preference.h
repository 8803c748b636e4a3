#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class ReducedMotionReader;

// Whether the host asks the application to reduce motion, read once at creation (on the next
// turn of the event loop) and again whenever the host announces a change. Until the first answer,
// and when the host has no such setting, motion is allowed.
class MotionPreference final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MotionPreference)

public:
    explicit MotionPreference(ReducedMotionReader &reader, QObject *parent = nullptr);

    // The holder of the host's own setting, created on first use on the main thread and kept
    // for the whole run.
    static MotionPreference &system();

    bool reduceMotion() const { return m_reduce; }
    bool loaded() const { return m_loaded; }
    // Reads the host again; notifies when the answer differs. Never fails.
    QCoro::Task<void> refresh();

signals:
    void changed();

private:
    QPointer<ReducedMotionReader> m_reader;
    bool m_reduce = false;
    bool m_loaded = false;
    quint64 m_reads = 0; // a later read's answer wins over an earlier one that arrives last
};
