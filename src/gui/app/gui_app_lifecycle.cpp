/*
 * Reduces the show, hide and state events of one watched window to a single shown flag, and emits
 * the lifecycle steps when that flag flips. Events that leave it as it was, such as maximising a
 * visible window, emit nothing.
 */
#include "app/gui_app_lifecycle.h"

#include <QEvent>
#include <QWidget>

GuiAppLifecycle::GuiAppLifecycle(QObject *parent)
    : AppLifecycle(parent)
{
}

void GuiAppLifecycle::watch(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // Only the starting point: nothing is emitted for the state found here.
    m_shown = window->isVisible() && !window->isMinimized();
}

QList<AppLifecycleState> GuiAppLifecycle::stepsFor(bool wasShown, bool isShown)
{
    if (wasShown == isShown)
        return {};
    if (isShown)
        return {AppLifecycleState::resumed};
    return {AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused};
}

bool GuiAppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
        }
    }
    return AppLifecycle::eventFilter(watched, event);
}

void GuiAppLifecycle::update()
{
    const bool shown = m_window && m_window->isVisible() && !m_window->isMinimized();
    const QList<AppLifecycleState> steps = stepsFor(m_shown, shown);
    // Stored before emitting, so a slot that reads shown() gets the new value.
    m_shown = shown;
    for (AppLifecycleState state : steps)
        emit stateChanged(state);
}
