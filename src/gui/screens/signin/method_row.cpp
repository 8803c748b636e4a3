/*
 * Lays the given cells out with equal stretch and keeps their pointers, so that one call can
 * switch them all on or off together.
 */
#include "screens/signin/method_row.h"

#include "screens/signin/method_cell.h"

#include <QHBoxLayout>

MethodRow::MethodRow(const QList<MethodCell *> &cells, QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (MethodCell *cell : cells)
        row->addWidget(cell, 1);
}

void MethodRow::setCellsEnabled(bool enabled)
{
    for (MethodCell *cell : m_cells)
        cell->setEnabled(enabled);
}
