#pragma once

#include <QColor>
#include <QWidget>

// A flat bar filled from the reading side to a fraction, on the outline-variant track, with
// round ends. The fill colour is the theme's primary unless another is set.
class FillBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FillBar)

public:
    explicit FillBar(int thickness, QWidget *parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    // An invalid colour: the theme's primary.
    void setColor(const QColor &color);
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_thickness;
    double m_fraction = 0;
    QColor m_color;
};
