#pragma once

#include <QList>
#include <QWidget>

// The daily-traffic chart: one bar per value, as tall as its share of the largest, in the
// theme's primary colour. It repaints only when its values or the colour change.
class SparklinePainter final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SparklinePainter)

public:
    static constexpr int chartHeight = 80;

    explicit SparklinePainter(QWidget *parent = nullptr);

    void setValues(const QList<qint64> &values);
    const QList<qint64> &values() const { return m_values; }
    // The bars painted on the current size.
    QList<QRectF> bars() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<qint64> m_values;
};
