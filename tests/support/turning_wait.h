#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

// Waits the way the application's own event loop does: blocked until the next event, never
// asleep. QTest's waits sleep up to 10 ms between passes, and while they sleep no timer fires,
// so a meter of main-thread stalls counted the rig's sleep as the client's.
template<typename Condition>
bool waitTurning(Condition condition, int ms)
{
    // What a key press or click sent from outside any loop deleted later would go on the loop's
    // next pass; nothing here would deliver it when the condition holds at once, and a screen
    // let go of would stay alive, restyled and built on, into the steps after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (condition())
        return true;
    // Wakes the loop when nothing else does, so the condition is looked at and the deadline kept.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(4);
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QElapsedTimer sinceLook;
    sinceLook.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (deadline.hasExpired())
            return condition();
        // Looking can mean walking every widget: not more often than the loop would wake anyway.
        if (sinceLook.elapsed() >= 4) {
            if (condition())
                return true;
            sinceLook.restart();
        }
    }
}

inline void turnFor(int ms)
{
    (void)waitTurning([] { return false; }, ms);
}
