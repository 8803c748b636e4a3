#pragma once

#include "widgets/ink.h"

#include <QToolButton>

// A round flat button showing one icon of the kit; its label is the tool tip and the accessible
// name. Icons default to the on-surface-variant colour and follow the theme.
class IconButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool small READ isSmall)

public:
    // `iconSize` in logical pixels; the button is a square box around it (at least 28 px).
    IconButton(const QString &iconName, const QString &label, int iconSize = 22,
               QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(IconButton)

    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }
    // Another colour role instead of on-surface-variant.
    void setIconInk(Ink ink);
    // The tool tip and the accessible name.
    void setLabel(const QString &label);
    bool isSmall() const { return m_iconSize <= 18; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_iconName;
    int m_iconSize;
    Ink m_ink;
};
