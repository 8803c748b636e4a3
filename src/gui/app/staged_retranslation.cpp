#include "app/staged_retranslation.h"

#include "theme/staged_turn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {
// The share of a turn the change takes, so that input and timers still run.
constexpr qint64 kStepNs = 3'000'000;
constexpr int kWidgetsPerLayout = 12;
} // namespace

StagedRetranslation &StagedRetranslation::instance()
{
    static StagedRetranslation staged;
    return staged;
}

void StagedRetranslation::start(std::function<void()> change, std::function<void()> done)
{
    StagedRetranslation &self = instance();
    self.endRun();
    if (!qApp) {
        if (change)
            change();
        if (done)
            done();
        return;
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    QList<QWidget *> ordered;
    ordered.reserve(windows.size());
    for (QWidget *window : windows) {
        if (!window->isVisible())
            ordered.append(window);
    }
    for (QWidget *window : windows) {
        if (window->isVisible())
            ordered.append(window);
    }
    for (QWidget *window : std::as_const(ordered))
        self.m_queue.append(window);
    self.m_change = std::move(change);
    self.m_done = std::move(done);
    self.m_running = true;
    self.m_settling = true;
    qApp->installEventFilter(&self);
    self.scheduleStep();
}

void StagedRetranslation::stop()
{
    instance().endRun();
}

bool StagedRetranslation::isUnderWay()
{
    return instance().m_running;
}

void StagedRetranslation::endRun()
{
    if (!m_running)
        return;
    m_running = false;
    m_queue.clear();
    m_change = nullptr;
    qApp->removeEventFilter(this);
    if (auto done = std::exchange(m_done, nullptr))
        done();
}

void StagedRetranslation::step()
{
    m_stepDue = false;
    if (!m_running)
        return;
    if (!StagedTurn::mayRun(StagedTurn::Owner::language)) {
        scheduleStep();
        return;
    }
    if (auto change = std::exchange(m_change, nullptr)) {
        // The language itself (its catalogue, its direction to every widget) on a turn of its
        // own, after the one that asked for it.
        change();
        StagedTurn::ran(StagedTurn::Owner::language);
        scheduleStep();
        return;
    }
    if (m_settling) {
        // The layouts take the new direction on this turn, all of them at once: the texts wait
        // for the next.
        m_settling = false;
        scheduleStep();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    int told = 0;
    while (!m_queue.isEmpty() && clock.nsecsElapsed() < kStepNs) {
        // New texts are cheap to set and dear to lay out: the layouts take them in the same
        // share of the turn, a few widgets at a time.
        if (++told % kWidgetsPerLayout == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPointer<QWidget> widget = m_queue.takeLast();
        if (!widget)
            continue;
        // Only the widget itself now: its children, held back by the filter, come in turn.
        m_admitted = widget.data();
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
        m_admitted = nullptr;
        if (!widget)
            continue;
        const QObjectList &children = widget->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            QObject *child = *it;
            // A window of its own is in the list of windows already.
            if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
                m_queue.append(static_cast<QWidget *>(child));
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    StagedTurn::ran(StagedTurn::Owner::language);
    if (!m_queue.isEmpty()) {
        scheduleStep();
        return;
    }
    endRun();
}

void StagedRetranslation::scheduleStep()
{
    if (m_stepDue)
        return;
    m_stepDue = true;
    if (!m_stepTimer) {
        // A zero timer, not a posted call: it runs after the events already due (the layouts
        // and paints of the last step, a click), so a step does not share their turn.
        m_stepTimer = new QTimer(qApp);
        m_stepTimer->setSingleShot(true);
        m_stepTimer->setInterval(0);
        connect(m_stepTimer, &QTimer::timeout, this, &StagedRetranslation::step);
    }
    m_stepTimer->start();
}

bool StagedRetranslation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && watched->isWidgetType() && watched != m_admitted)
        return true;
    return QObject::eventFilter(watched, event);
}
