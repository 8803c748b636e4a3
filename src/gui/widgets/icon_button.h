#pragma once

#include <QColor>
#include <QToolButton>

// A round flat button showing one icon of the kit; its label is the tool tip and the accessible
// name. Icons default to the on-surface-variant colour.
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
    // An explicit colour instead of on-surface-variant.
    void setIconColor(const QColor &color);
    bool isSmall() const { return m_iconSize <= 18; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_iconName;
    int m_iconSize;
    QColor m_color;
};
