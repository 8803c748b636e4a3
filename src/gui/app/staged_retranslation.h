#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QWidget;

// Hands a language change to the widgets a few milliseconds a turn instead of all in one: every
// widget of every window hears QEvent::LanguageChange once, a parent before its children, the
// windows shown first. Meanwhile the event, sent by Qt to a widget whose turn has not come, is
// held back until then. For a window covered while it changes.
class StagedRetranslation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StagedRetranslation)

public:
    // Makes the change (`change`: the new catalogue, direction and the like) on the next turn
    // and hands it out over the turns after; `done` runs once every widget had it. One still
    // under way starts again from the windows, after its own `done` (its change, if not made
    // yet, is not).
    static void start(std::function<void()> change, std::function<void()> done);
    // Ends one under way at once without handing out the rest (for a change sent to every
    // widget now), after its `done`.
    static void stop();
    // Whether a change is still being handed out: until it ends, some widgets show the old one.
    static bool isUnderWay();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StagedRetranslation() = default;
    static StagedRetranslation &instance();
    void endRun();
    void step();
    void scheduleStep();

    // The widgets still to hear the change, the next last.
    QList<QPointer<QWidget>> m_queue;
    QWidget *m_admitted = nullptr;
    std::function<void()> m_change;
    std::function<void()> m_done;
    bool m_running = false;
    bool m_settling = false;
    bool m_stepDue = false;
    QPointer<QTimer> m_stepTimer;
};
