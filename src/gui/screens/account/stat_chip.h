#pragma once

#include <QWidget>

class Label;

// One counter of the invite statistics: its number in large bold digits above its label, on a
// card.
class StatChip final : public QWidget
{
    Q_OBJECT

public:
    explicit StatChip(const QString &objectName, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatChip)

    void setLabel(const QString &label);
    // Written in plain decimal.
    void setValue(qint64 value);
    qint64 value() const { return m_value; }
    Label *valueLabel() const { return m_number; }
    Label *label() const { return m_label; }

private:
    Label *m_number;
    Label *m_label;
    qint64 m_value = 0;
};
