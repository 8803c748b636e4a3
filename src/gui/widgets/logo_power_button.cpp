/*
 * Runs an animated power button whose look follows a tunnel state. m_drive keeps the animation's
 * progress, and m_ticker calls advanceFrame(), which moves the drive on and asks for a repaint if
 * the frame differs from the one in m_painted. paintEvent() records that frame and draws it with
 * the help of the blur cache. Changes of state or colour go through the same comparison, and
 * syncTicker() keeps the ticker running just while the drive animates.
 */
#include "widgets/logo_power_button.h"

#include "theme/theme.h"
#include "widgets/blur_cache.h"
#include "widgets/keyboard_focus.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

LogoPowerButton::LogoPowerButton(TunnelState state, qreal size, const QString &label,
                                 QWidget *parent, const MonotonicClock &clock, BlurCache *cache)
    : QAbstractButton(parent)
    , m_drive(state, clock)
    , m_ticker([this] { advanceFrame(); })
    , m_cache(cache ? *cache : BlurCache::shared())
    , m_size(size)
{
    const Theme &theme = Theme::current();
    m_primary = theme.colors.primary;
    m_error = theme.colors.error;
    m_dark = theme.isDark();
    setObjectName(QStringLiteral("power_button"));
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click gives no focus ring
    setFixedSize(sizeHint());
    // The drive may already be animating in the state it was built with, and no setState() call
    // need follow.
    syncTicker();
}

LogoPowerButton::~LogoPowerButton()
{
    // Gone mid-animation (the screen closed while connecting): its frames will not come back.
    if (m_ticker.isTicking())
        m_cache.shrinkTo(BlurCache::restingKilobytes);
}

void LogoPowerButton::setState(TunnelState state)
{
    m_drive.setState(state);
    // At rest the ticker is stopped, so this call is what shows the first frame and starts the
    // ticker.
    advanceFrame();
}

void LogoPowerButton::setColours(const QColor &primary, const QColor &error, bool darkTheme)
{
    m_primary = primary;
    m_error = error;
    m_dark = darkTheme;
    if (currentFrame().shouldRepaint(m_painted))
        update();
}

QRectF LogoPowerButton::markRect() const
{
    const QSizeF box = size();
    return QRectF((box.width() - m_size) / 2.0, (box.height() - m_size) / 2.0, m_size, m_size);
}

// Gathers what the mark's look depends on into one value, so that comparing it with m_painted
// tells whether a repaint is due.
MarkPainter LogoPowerButton::currentFrame() const
{
    MarkPainter frame;
    frame.progress = m_drive.progress();
    frame.bloomClockMs = m_drive.bloomClockMs();
    frame.primary = m_primary;
    frame.track = MarkPainter::trackColour(m_dark);
    frame.error = m_error;
    frame.errorFlag = m_drive.state() == TunnelState::error;
    return frame;
}

void LogoPowerButton::advanceFrame()
{
    // The drive moves first, so the comparison sees the new frame. The ticker is settled last, so
    // the frame that ends the animation is still requested before ticking stops.
    m_drive.tick();
    if (currentFrame().shouldRepaint(m_painted))
        update();
    syncTicker();
}

// Acts when the drive and the ticker disagree, so repeated calls neither restart a running ticker
// nor shrink the cache again.
void LogoPowerButton::syncTicker()
{
    if (m_drive.isAnimating() && !m_ticker.isTicking())
        m_ticker.start();
    else if (!m_drive.isAnimating() && m_ticker.isTicking()) {
        m_ticker.stop();
        // The frames of the animation will not come back; the resting mark is drawn anew.
        m_cache.shrinkTo(BlurCache::restingKilobytes);
    }
}

QSize LogoPowerButton::sizeHint() const
{
    // glowMargin is a fraction of the mark's size and is added on both sides; markRect() centres
    // the mark in the enlarged square.
    const int side = int(std::ceil(m_size * (1.0 + 2.0 * glowMargin)));
    return QSize(side, side);
}

void LogoPowerButton::paintEvent(QPaintEvent *)
{
    // Kept before drawing because later calls compare against it; without it an unchanged frame
    // would ask for repaints again.
    m_painted = currentFrame();
    QPainter painter(this);
    m_painted.paint(painter, markRect(), painter.device()->devicePixelRatioF(), m_cache);
    if (m_keyboardFocus && hasFocus()) {
        // A keyboard user sees where the focus is: a faint ring around the mark.
        const QRectF ring = markRect().adjusted(2, 2, -2, -2);
        const qreal dpr = painter.device()->devicePixelRatioF();
        QColor colour = m_primary;
        colour.setAlphaF(0.5f);
        // The origin falls on whole logical pixels, and the ring keeps its fraction inside the
        // pixmap: a left edge of 12.5 gives origin 10 and a ring at 2.5. The 6 extra units leave
        // room for that offset and the pen's width.
        const QPointF origin(std::floor(ring.left()) - 2, std::floor(ring.top()) - 2);
        // The ring is kept as a pixmap, since the mark may animate beneath it for many frames
        // while position, colour and pixel ratio stay the same.
        if (m_focusRing.isNull() || m_focusRingRect != ring || m_focusRingColour != colour ||
            m_focusRing.devicePixelRatio() != dpr) {
            m_focusRing = QPixmap((ring.size() + QSizeF(6, 6)).toSize() * dpr);
            m_focusRing.setDevicePixelRatio(dpr);
            m_focusRing.fill(Qt::transparent);
            QPainter p(&m_focusRing);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colour, 1.5, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(ring.translated(-origin));
            m_focusRingRect = ring;
            m_focusRingColour = colour;
        }
        painter.drawPixmap(origin, m_focusRing);
    }
}

void LogoPowerButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        const Theme &theme = Theme::current();
        setColours(theme.colors.primary, theme.colors.error, theme.isDark());
    }
}

void LogoPowerButton::focusInEvent(QFocusEvent *event)
{
    // Other reasons, such as the window becoming active again or a call from code, give focus
    // without the ring.
    m_keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void LogoPowerButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

bool LogoPowerButton::hitButton(const QPoint &pos) const
{
    // The glow around the mark belongs to the widget but does not react to clicks.
    return markRect().contains(pos);
}

void LogoPowerButton::setLabel(const QString &label)
{
    setAccessibleName(label);
}

void LogoPowerButton::setStateText(const QString &stateText)
{
    setAccessibleDescription(stateText);
}

void LogoPowerButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnEnter() does not take, such as Space, keep the base class's handling.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
