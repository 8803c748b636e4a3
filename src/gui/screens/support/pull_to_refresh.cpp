/*
 * Watches a scroll area's viewport through an event filter and turns two gestures into pulled():
 * scrolling up while already at the top, and dragging down from the top with the left button. Both
 * paths end in fire(), which clears the gesture state before emitting. Events are passed on to the
 * base filter afterwards, so normal scrolling and clicking go on.
 */
#include "screens/support/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

PullToRefresh::PullToRefresh(QAbstractScrollArea *area)
    : QObject(area)
    , m_area(area)
    , m_viewport(area->viewport())
{
    area->viewport()->installEventFilter(this);
}

bool PullToRefresh::atTop() const
{
    const QScrollBar *bar = m_area->verticalScrollBar();
    return !bar || bar->value() <= bar->minimum();
}

void PullToRefresh::fire()
{
    m_wheel = 0;
    m_dragArmed = false;
    emit pulled();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport still sends events while the area is being destroyed around it, so the area
    // itself is not asked which widget its viewport is.
    if (!m_enabled || watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int up = wheel->angleDelta().y();
        // Scrolling down, a purely horizontal movement or a list that is not at its top discards
        // what has been collected.
        if (up <= 0 || !atTop()) {
            m_wheel = 0;
            break;
        }
        if (wheel->timestamp() - m_lastWheel > quint64(quietMs))
            m_wheel = 0;
        m_lastWheel = wheel->timestamp();
        // Three notches of 120 reach the threshold of 360 if no pause between them exceeds
        // quietMs. After firing, the sum starts again from 0.
        m_wheel += up;
        if (m_wheel >= threshold)
            fire();
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_dragging = mouse->button() == Qt::LeftButton && atTop();
        m_dragArmed = false;
        m_pressAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Judged anew on each move: pulling down 90 pixels arms the drag, and moving back up
            // to 50 before release disarms it.
            m_dragArmed = mouse->position().toPoint().y() - m_pressAt.y() >= dragDistance;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging && m_dragArmed)
            fire();
        m_dragging = false;
        m_dragArmed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
