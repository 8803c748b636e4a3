#pragma once

#include "widgets/label.h"

#include <optional>

// A measured latency as "<n> ms": green below 200 ms, amber from there; hidden when unknown.
class PingChip final : public Label
{
    Q_OBJECT

public:
    explicit PingChip(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(PingChip)

    void setLatency(std::optional<qint64> ms);
    const std::optional<qint64> &latency() const { return m_ms; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    std::optional<qint64> m_ms;
};
