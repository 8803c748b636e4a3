#pragma once

#include <QWidget>

// The bordered box of the setup assistant's summary, drawn from the theme shown now.
class WizardSummaryBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WizardSummaryBox)

public:
    static constexpr int radius = 12;

    explicit WizardSummaryBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
