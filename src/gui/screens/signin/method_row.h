#pragma once

#include <QList>
#include <QWidget>

class MethodCell;

// A row of method cells of equal width, 10 px apart, enabled or disabled together.
class MethodRow final : public QWidget
{
    Q_OBJECT

public:
    explicit MethodRow(const QList<MethodCell *> &cells, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MethodRow)

    void setCellsEnabled(bool enabled);
    const QList<MethodCell *> &cells() const { return m_cells; }

private:
    QList<MethodCell *> m_cells;
};
