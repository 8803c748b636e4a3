#pragma once

#include "speedtest/speed_test_screen_rules.h"

#include <QWidget>

class IconLabel;
class Label;
class ProgressIndicator;

// The three phases of a test as chips: waiting, under way (a small spinner) or done (a check).
class PhaseChips final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhaseChips)

public:
    explicit PhaseChips(QWidget *parent = nullptr);

    void setStates(const std::array<SpeedTestScreenRules::Chip, 3> &states);
    const std::array<SpeedTestScreenRules::Chip, 3> &states() const { return m_states; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Item
    {
        QWidget *box = nullptr;
        Label *text = nullptr;
        IconLabel *check = nullptr;
        ProgressIndicator *spinner = nullptr;
    };

    void retranslate();

    std::array<Item, 3> m_items;
    std::array<SpeedTestScreenRules::Chip, 3> m_states{};
};
