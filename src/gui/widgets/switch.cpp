/*
 * Draws a switch from one number, m_position, which sets the colours, the outline and the thumb's
 * size and place. A click reaches nextCheckState, which slides the position through animateTo,
 * while setChecked from code reaches checkStateSet, which jumps. Both stop a running slide first,
 * so only one source moves the thumb at a time.
 */
#include "widgets/switch.h"

#include "theme/theme.h"
#include "widgets/kit_timings.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kTrackWidth = 46;
constexpr int kTrackHeight = 26;
} // namespace

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
}

QSize Switch::sizeHint() const
{
    // The height of 34 just holds the focus halo of a switch that is on, whose radius is 10 + 7.
    return {kTrackWidth + 4, kTrackHeight + 8};
}

bool Switch::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void Switch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    // Set from code: jump, so a screen built with the stored value does not animate.
    m_animation->stop();
    // Set after the stop, as a running slide would overwrite it at its next step.
    m_position = isChecked() ? 1.0 : 0.0;
    update();
}

void Switch::nextCheckState()
{
    // The base class flips the checked state, so isChecked() below is the new one. Qt does not
    // call checkStateSet from within this handler, so m_position still holds the old place for the
    // slide to start from.
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void Switch::animateTo(bool on)
{
    m_animation->stop();
    m_animation->setDuration(int(KitTimings::current().toggle.count()));
    // Starts where the thumb is now: a click that turns the switch off at 0.4 slides from 0.4 to 0
    // without a jump.
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

void Switch::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const ColorScheme &c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    const qreal t = m_position;
    // Blends each channel, alpha included: t of 0 gives a, 1 gives b.
    auto mix = [t](const QColor &a, const QColor &b) {
        return QColor::fromRgbF(
            a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    QColor trackColor = mix(c.outlineVariant, withOpacity(c.primary, 0.3));
    QColor thumbColor = mix(c.onSurfaceVariant, c.primary);
    // Disabled, on and off share these colours and differ only in the thumb's place and size.
    if (!isEnabled()) {
        trackColor = withOpacity(c.onSurface, 0.12);
        thumbColor = withOpacity(c.onSurface, 0.38);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // Off, the track carries an outline (as a Material 3 switch does), so it stays visible on a
    // card of nearly the same colour; it fades as the switch turns on.
    if (t < 1 && isEnabled()) {
        p.setPen(QPen(withOpacity(c.outline, 1 - t), 2));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width of 2, so the outline stays within the track; the radius
        // drops from 13 to 12 to match.
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), kTrackHeight / 2.0 - 1,
                          kTrackHeight / 2.0 - 1);
        p.setPen(Qt::NoPen);
    }

    // The thumb grows a little when on, as Material's does; it travels with the reading direction.
    const qreal radius = 7 + 3 * t;
    // The thumb's centre travels 46 - 26 = 20, from 13 to 33 past the track's left edge; right to
    // left it starts at 33.
    const qreal travel = track.width() - kTrackHeight;
    const qreal progress = layoutDirection() == Qt::RightToLeft ? 1 - t : t;
    const QPointF centre(track.left() + kTrackHeight / 2.0 + travel * progress, track.center().y());
    // Drawn before the thumb so that it lies behind it.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setBrush(withOpacity(c.primary, 0.16));
        p.drawEllipse(centre, radius + 7, radius + 7);
    }
    p.setBrush(thumbColor);
    p.drawEllipse(centre, radius, radius);
}
