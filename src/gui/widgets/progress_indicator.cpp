/*
 * Draws a ring that shows either a known fraction or, without a value, a moving arc. A looping
 * animation writes m_phase and asks for a repaint, and paintEvent turns that phase into the arc's
 * start and length. setValue, showEvent and hideEvent all go through updateTurning, which alone
 * starts and stops the animation.
 */
#include "widgets/progress_indicator.h"

#include "theme/theme.h"
#include "widgets/kit_timings.h"
#include "widgets/progress_indicator_accessible.h"

#include <QAccessible>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
// Null tells Qt that this factory does not serve the class, so the lookup can go on.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("ProgressIndicator")) {
        if (auto *indicator = qobject_cast<ProgressIndicator *>(object))
            return new ProgressIndicatorAccessible(indicator);
    }
    return nullptr;
}
} // namespace

ProgressIndicator::ProgressIndicator(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_ink(Inks::primary)
    , m_turn(new QVariantAnimation(this))
{
    // A static initialiser runs once, so the factory is installed with the first indicator and not
    // again for later ones.
    static const bool accessible = (QAccessible::installFactory(&accessibleFor), true);
    Q_UNUSED(accessible)
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
}

QSize ProgressIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressIndicator::setValue(std::optional<qreal> value)
{
    m_value = value;
    updateTurning();
    update();
}

void ProgressIndicator::setInk(Ink ink)
{
    m_ink = ink;
    update();
}

bool ProgressIndicator::isTurning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void ProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTurning();
}

void ProgressIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTurning();
}

void ProgressIndicator::updateTurning()
{
    const bool turn = isVisible() && !m_value;
    if (turn && !isTurning()) {
        // Read at each start, so an arc that already turns keeps the duration it began with.
        m_turn->setDuration(int(KitTimings::current().spinnerTurn.count()));
        m_turn->start();
    } else if (!turn && isTurning()) {
        m_turn->stop();
    }
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    const QColor color = m_ink(Theme::current());
    const qreal stroke = qMax(3.0, m_diameter / 10.0);
    // A pen is centred on its path, so the box shrinks by one stroke to stay inside the widget: a
    // diameter of 36 gives a stroke of 3.6 and a side of 32.4.
    const qreal side = qMin(width(), height()) - stroke;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen track(withOpacity(color, 0.16), stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    p.drawEllipse(box);
    QPen arc(color, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    if (m_value) {
        const qreal v = qBound(0.0, *m_value, 1.0);
        // Qt counts sixteenths of a degree anticlockwise from three o'clock. So 90 * 16 is the top
        // and a negative span runs clockwise: 0.25 gives -1440, a quarter turn.
        p.drawArc(box, 90 * 16, -int(v * 360 * 16));
        return;
    }
    // The arc grows and shrinks while it turns, as Material's indeterminate ring does.
    const qreal sweep = 40 + 220 * (0.5 - 0.5 * std::cos(m_phase * 2 * M_PI));
    // The sweep goes from 40 degrees at phase 0 to 260 at 0.5 and back. The start makes two whole
    // turns per loop, so phase 1 meets phase 0 without a jump.
    const qreal start = 90 - m_phase * 720;
    p.drawArc(box, int(start * 16), -int(sweep * 16));
}
