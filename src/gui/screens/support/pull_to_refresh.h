#pragma once

#include <QObject>
#include <QPoint>

class QAbstractScrollArea;

// The pull-down gesture of a list, as a desktop has it: scrolling up past the top of `area` (the
// mouse wheel or a touchpad, by at least `threshold` eighths of a degree in one go) or dragging
// its content down by `dragDistance` pixels from the top and letting go emits pulled(). The
// screens' Refresh button does the same for the keyboard.
class PullToRefresh final : public QObject
{
    Q_OBJECT

public:
    static constexpr int threshold = 360; // three wheel notches
    static constexpr int dragDistance = 80;
    // Wheel movements further apart than this start a new pull.
    static constexpr int quietMs = 400;

    explicit PullToRefresh(QAbstractScrollArea *area);
    Q_DISABLE_COPY_MOVE(PullToRefresh)

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

signals:
    void pulled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    void fire();

    QAbstractScrollArea *m_area;
    const QObject *m_viewport = nullptr;
    bool m_enabled = true;
    int m_wheel = 0;
    quint64 m_lastWheel = 0;
    bool m_dragging = false;
    QPoint m_pressAt;
    bool m_dragArmed = false;
};
