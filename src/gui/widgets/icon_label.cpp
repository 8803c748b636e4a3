/*
 * Shows a named icon in a label of fixed size, drawn again when the icon, style or layout
 * direction changes.
 */
#include "widgets/icon_label.h"

#include "theme/theme.h"
#include "widgets/icons.h"

#include <QEvent>

IconLabel::IconLabel(const QString &iconName, int size, Ink ink, QWidget *parent)
    : QLabel(parent)
    , m_iconName(iconName)
    , m_size(size)
    , m_ink(ink)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    redraw();
}

void IconLabel::setIcon(const QString &iconName, Ink ink)
{
    m_iconName = iconName;
    m_ink = ink;
    redraw();
}

void IconLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The pixmap keeps the colour and direction it was drawn with, so it has to be replaced.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
        redraw();
}

void IconLabel::redraw()
{
    // Without a name or an ink there is nothing to draw, so an earlier icon is removed.
    if (m_iconName.isEmpty() || !m_ink) {
        clear();
        return;
    }
    // Drawn for a high-density screen, so a window moved to one stays sharp.
    setPixmap(Icons::pixmap(m_iconName, m_ink(Theme::current()), m_size,
                            qMax<qreal>(2.0, devicePixelRatioF()), layoutDirection()));
}
