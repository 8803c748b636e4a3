/*
 * Shows one named icon in a label that ignores the mouse; every setter and the relevant change
 * events end in refresh(), which fetches the pixmap anew.
 */
#include "screens/routes/icon_mark.h"

#include "theme/theme.h"
#include "widgets/icons.h"

#include <QEvent>
#include <QTransform>

IconMark::IconMark(const QString &name, int size, QWidget *parent)
    : QLabel(parent)
    , m_name(name)
    , m_size(size)
    , m_ink(Inks::muted)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void IconMark::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    refresh();
}

void IconMark::setColor(const QColor &color)
{
    m_color = color;
    // A null ink is what makes refresh() use m_color; setInk with a real ink takes over again.
    m_ink = nullptr;
    refresh();
}

void IconMark::setInk(Ink ink)
{
    m_ink = ink;
    refresh();
}

void IconMark::setRotation(int degrees)
{
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    refresh();
}

void IconMark::refresh()
{
    const QColor color = m_ink ? m_ink(Theme::current()) : m_color;
    // A turned icon is fetched as left-to-right, so its angle means the same in both layout
    // directions.
    QPixmap pixmap = Icons::pixmap(m_name, color, m_size, devicePixelRatioF(),
                                   m_rotation ? Qt::LeftToRight : layoutDirection());
    if (m_rotation) {
        const qreal dpr = pixmap.devicePixelRatio();
        pixmap = pixmap.transformed(QTransform().rotate(m_rotation), Qt::SmoothTransformation);
        // The ratio is put back after the turn: 48 device pixels at ratio 2 must show as 24, not
        // 48.
        pixmap.setDevicePixelRatio(dpr);
    }
    setPixmap(pixmap);
}

void IconMark::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        refresh();
}
