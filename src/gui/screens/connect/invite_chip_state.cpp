#include "screens/connect/invite_chip_state.h"

#include <QEasingCurve>

#include <algorithm>

InviteChipState::InviteChipState(std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_pulse(this)
{
    // One cycle is forward then back: twice the period, folded by the easing curve.
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(int(2 * period.count()));
    m_pulse.setLoopCount(-1);
    QEasingCurve curve;
    curve.setCustomType(&InviteChipState::cycle);
    m_pulse.setEasingCurve(curve);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toDouble();
        emit valueChanged(m_value);
    });
}

qreal InviteChipState::cycle(qreal t)
{
    const qreal leg = t < 0.5 ? 2 * t : 2 - 2 * t;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(std::clamp(leg, 0.0, 1.0));
}

void InviteChipState::syncMotion(bool reduceMotion)
{
    if (reduceMotion) {
        if (running() || m_value != 0) {
            m_pulse.stop();
            m_value = 0;
            emit valueChanged(0);
        }
        return;
    }
    if (!running())
        m_pulse.start();
}

InviteChipState::Look InviteChipState::lookAt(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return {0.10 + 0.06 * v, 0.60 + 0.35 * v, 0.38 * v, 6 + 12 * v, 1.5 * v};
}
