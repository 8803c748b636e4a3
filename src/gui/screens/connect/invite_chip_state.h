#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <chrono>

// The invite chip's pulse: a value v running 0 → 1 → 0 without end, eased in and out, one way
// in `period`. When the host asks to reduce motion the pulse stops at v = 0.
class InviteChipState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteChipState)

public:
    // How the chip looks at one value of the pulse; opacities 0…1 of the connected green.
    struct Look
    {
        double fillOpacity = 0;
        double borderOpacity = 0;
        double shadowOpacity = 0;
        double shadowBlur = 0;
        double shadowSpread = 0;
        friend bool operator==(const Look &, const Look &) = default;
    };

    static constexpr std::chrono::milliseconds defaultPeriod{2400};

    explicit InviteChipState(std::chrono::milliseconds period = defaultPeriod,
                             QObject *parent = nullptr);

    double value() const { return m_value; }
    bool running() const { return m_pulse.state() == QAbstractAnimation::Running; }
    // Checks the host's request to reduce motion: stops the pulse at 0 when set, starts it when
    // not set and it is not running.
    void syncMotion(bool reduceMotion);

    static Look lookAt(double v);
    // The eased value of the forward-and-back cycle at `t` (0…1 over two periods).
    static qreal cycle(qreal t);

signals:
    void valueChanged(double v);

private:
    QVariantAnimation m_pulse;
    double m_value = 0;
};
