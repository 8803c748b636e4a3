#pragma once

#include <QWidget>

// A 1 px line in the divider colour, horizontal or vertical.
class Divider final : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Divider)

protected:
    void paintEvent(QPaintEvent *event) override;
};
