#pragma once

#include <QWidget>

// A count badge: a small pill in the error colour with the number in on-error. Hidden while the
// count is 0; above 99 it reads "99+".
class Badge final : public QWidget
{
    Q_OBJECT

public:
    explicit Badge(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Badge)

    void setCount(int count);
    int count() const { return m_count; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
};
