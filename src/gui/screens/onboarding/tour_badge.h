#pragma once

#include "widgets/label.h"

// The small "New" mark of a tour card: primary text on a light primary tint.
class TourBadge final : public Label
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TourBadge)

public:
    static constexpr int radius = 6;

    explicit TourBadge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
