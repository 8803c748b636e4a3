/*
 * Paints a round power button and drives its progress arc with an endlessly looping angle
 * animation. State changes and show events go through syncSpinner, which decides whether the
 * animation runs; hiding stops it directly. Each animation step only requests a repaint, and
 * paintEvent reads the current angle from the animation. The widget is larger than its disc to
 * leave room for the glow, so hitButton narrows the clickable area back to the circle.
 */
#include "screens/connect/partner_power_button.h"

#include "screens/connect/connect_state_text.h"
#include "theme/theme.h"
#include "widgets/blur_cache.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kGlowMargin = 0.15; // room for the glow, as a fraction of the size per side
constexpr int kSpinMs = 1100;
} // namespace

// A busy initial state starts no animation here, as the button is not visible yet; the first
// showEvent does that.
PartnerPowerButton::PartnerPowerButton(TunnelState state, qreal size, const QString &label,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_size(size)
    , m_spin(this)
{
    setObjectName(QStringLiteral("power_button"));
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    m_spin.setStartValue(0.0);
    // A full turn ends where it began, so the loop shows no jump.
    m_spin.setEndValue(360.0);
    m_spin.setDuration(kSpinMs);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize PartnerPowerButton::sizeHint() const
{
    // Rounded up so the margin is never short: a size of 165 gives 214.5, hence a side of 215.
    const int side = int(std::ceil(m_size * (1 + 2 * kGlowMargin)));
    return {side, side};
}

void PartnerPowerButton::setState(TunnelState state)
{
    if (state == m_state)
        return;
    m_state = state;
    syncSpinner();
    update();
}

void PartnerPowerButton::syncSpinner()
{
    const bool busy = m_state == TunnelState::connecting || m_state == TunnelState::disconnecting;
    if (busy && isVisible()) {
        // Going from connecting straight to disconnecting leaves the running animation alone, so
        // the arc turns on without a restart.
        if (m_spin.state() != QAbstractAnimation::Running)
            m_spin.start();
    } else {
        m_spin.stop();
    }
}

void PartnerPowerButton::showEvent(QShowEvent *event)
{
    syncSpinner();
    QAbstractButton::showEvent(event);
}

void PartnerPowerButton::hideEvent(QHideEvent *event)
{
    // Not left to syncSpinner: minimising the window also sends a hide event, yet isVisible()
    // stays true then and a busy spinner would keep running.
    m_spin.stop();
    QAbstractButton::hideEvent(event);
}

bool PartnerPowerButton::hitButton(const QPoint &pos) const
{
    // Measured from the centre, so the corners and the glow margin do not press the button.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= m_size / 2;
}

void PartnerPowerButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const QColor colour = ConnectStateText::colour(m_state, theme);
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = m_size / 2;
    const qreal ring = m_size * 0.035;

    if (m_state == TunnelState::connected) {
        // Painted before the disc, which covers the glow's middle and leaves only the part outside
        // the edge.
        QColor glow = colour;
        glow.setAlphaF(0.45);
        BlurCache::shared().disc(centre, radius, m_size * 0.09, glow, dpr).draw(p);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(theme.card);
    p.drawEllipse(centre, radius, radius);
    if (isDown()) {
        p.setBrush(theme.pressedTint);
        p.drawEllipse(centre, radius, radius);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, ring));
    // A pen straddles its path, so half the ring's width is taken off the radius. At size 200 the
    // ring is 7 wide and its path has radius 96.5, which puts the outer edge at 100.
    p.drawEllipse(centre, radius - ring / 2, radius - ring / 2);
    if (hasFocus()) {
        p.setPen(QPen(theme.colors.primary, 2, Qt::DotLine));
        p.drawEllipse(centre, radius + 4, radius + 4);
    }

    const bool busy = m_state == TunnelState::connecting || m_state == TunnelState::disconnecting;
    if (busy) {
        const qreal r = m_size * 0.2;
        const qreal angle = m_spin.currentValue().toDouble();
        p.setPen(QPen(colour, m_size * 0.03, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(BlurCache::arcPath(centre, r, angle, 270));
        // The arc takes the place of the icon, so the icon is not drawn while busy.
        return;
    }
    const int icon = int(m_size * 0.38);
    p.drawPixmap(QPointF(centre.x() - icon / 2.0, centre.y() - icon / 2.0),
                 Icons::pixmap(QStringLiteral("power"), colour, icon, dpr));
}

void PartnerPowerButton::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(label);
}

void PartnerPowerButton::setStateText(const QString &stateText)
{
    setAccessibleDescription(stateText);
}

void PartnerPowerButton::keyPressEvent(QKeyEvent *event)
{
    // Only keys that clickOnEnter does not take reach the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
