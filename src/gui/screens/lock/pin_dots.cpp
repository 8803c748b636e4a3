/*
 * Paints the row from two animated numbers, the fill and the sideways offset. The setters record
 * the wanted state and start an animation; its ticks write m_shownFill or m_offset and ask for a
 * repaint. The getters therefore report the new state at once, while the picture follows.
 */
#include "screens/lock/pin_dots.h"

#include "theme/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr int kDots = 6;
constexpr int kDot = 14;
constexpr int kGap = 16;
constexpr int kNudge = 8;
} // namespace

PinDots::PinDots(PinLockTimings timings, QWidget *parent)
    : QWidget(parent)
    , m_timings(timings)
    , m_fill(new QVariantAnimation(this))
    , m_nudge(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pin_dots"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shownFill = v.toReal();
        update();
    });
    connect(m_nudge, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toReal();
        update();
    });
}

QSize PinDots::sizeHint() const
{
    // Room for the nudge is kept on both sides, so that the centred row stays inside the widget
    // when it moves: 6 * 14 + 5 * 16 + 2 * 8 = 180 px wide.
    return {kDots * kDot + (kDots - 1) * kGap + 2 * kNudge, kDot + 4};
}

void PinDots::setFilled(int filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    m_fill->stop();
    m_fill->setDuration(int(m_timings.dotFill.count()));
    // Starts from the value on screen and not from the old target, so that fast typing during a
    // fade causes no jump.
    m_fill->setStartValue(m_shownFill);
    m_fill->setEndValue(qreal(filled));
    m_fill->start();
}

void PinDots::setShaking(bool shaking)
{
    if (shaking == m_shaking)
        return;
    m_shaking = shaking;
    m_nudge->stop();
    m_nudge->setDuration(int(m_timings.nudge.count()));
    m_nudge->setStartValue(m_offset);
    m_nudge->setEndValue(shaking ? qreal(kNudge) : 0.0);
    m_nudge->start();
}

void PinDots::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = Theme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int rowWidth = kDots * kDot + (kDots - 1) * kGap;
    // The nudge goes to the right on screen whatever the reading direction.
    const qreal left = (width() - rowWidth) / 2.0 + m_offset;
    const qreal top = (height() - kDot) / 2.0;
    for (int i = 0; i < kDots; ++i) {
        // The row fills along the reading direction.
        const int slot = layoutDirection() == Qt::RightToLeft ? kDots - 1 - i : i;
        const QRectF dot(left + slot * (kDot + kGap), top, kDot, kDot);
        // Each dot takes its own share of the running value: at 2.4 dots 0 and 1 are full, dot 2
        // has an alpha of 0.4 and still the outline colour, and the rest are empty.
        const qreal fill = std::clamp(m_shownFill - i, 0.0, 1.0);
        QColor inside = colors.primary;
        inside.setAlphaF(fill);
        p.setBrush(inside);
        p.setPen(QPen(fill > 0.5 ? colors.primary : colors.outline, 1.5));
        p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}
