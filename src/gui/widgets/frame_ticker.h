#pragma once

#include <QAbstractAnimation>

#include <functional>

// Calls back once per animation frame, on the same frame timer as every Qt animation, from
// start() until stop(). A painted widget runs one only while something of it moves.
class FrameTicker final : public QAbstractAnimation
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameTicker)

public:
    explicit FrameTicker(std::function<void()> onFrame, QObject *parent = nullptr);

    bool isTicking() const { return state() == QAbstractAnimation::Running; }
    int duration() const override { return -1; } // until stopped

protected:
    void updateCurrentTime(int) override;

private:
    std::function<void()> m_onFrame;
};
