/*
 * Freezes a window by switching its updates off until release() or the first resize switches them
 * on again.
 */
#include "widgets/window_still.h"

#include <QEvent>

WindowStill::WindowStill(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("window_still"));
    window->setUpdatesEnabled(false);
    window->installEventFilter(this);
}

WindowStill *WindowStill::hold(QWidget *window)
{
    // Updates are already off under an earlier hold, so a second one gets null.
    if (!window || !window->isVisible() || !window->updatesEnabled())
        return nullptr;
    return new WindowStill(window);
}

void WindowStill::release()
{
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->setUpdatesEnabled(true);
    }
    m_window = nullptr;
    // Deferred, as eventFilter() still uses this object after release() returns.
    deleteLater();
}

bool WindowStill::eventFilter(QObject *watched, QEvent *event)
{
    // A frame of another size would show the window torn: it draws itself at once instead.
    if (watched == m_window && event->type() == QEvent::Resize)
        release();
    return QObject::eventFilter(watched, event);
}
