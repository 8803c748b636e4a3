#pragma once

#include <QWidget>

// The setup assistant's thin linear progress: a primary bar over an outline-variant track,
// filling from the leading edge.
class WizardProgressBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WizardProgressBar)

public:
    static constexpr int thickness = 3;

    explicit WizardProgressBar(QWidget *parent = nullptr);

    // 0…1.
    void setValue(qreal value);
    qreal value() const { return m_value; }
    QSize sizeHint() const override { return {120, thickness}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_value = 0;
};
