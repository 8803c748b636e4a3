#pragma once

#include "widgets/ink.h"

#include <QLabel>

// One of the kit's icons, not clickable, in a colour role of the theme: drawn again when the
// theme or the reading direction changes.
class IconLabel final : public QLabel
{
    Q_OBJECT

public:
    IconLabel(const QString &iconName, int size, Ink ink, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(IconLabel)

    void setIcon(const QString &iconName, Ink ink);
    QString iconName() const { return m_iconName; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QString m_iconName;
    int m_size;
    Ink m_ink;
};
