#pragma once

#include <QAbstractButton>

// A flat, tappable row that holds any layout: hover and press tints, a focus ring when the
// keyboard reaches it, and Enter or Space as a click. Children take no mouse events.
class RowButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RowButton(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(RowButton)

    // A row that is only read: no tap, no Tab stop, no hover.
    void setTappable(bool tappable);
    bool tappable() const { return m_tappable; }
    void setRadius(int radius) { m_radius = radius; }
    // Lets the mouse through to the children again (for a button inside the row).
    static void passMouse(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    bool m_hover = false;
    bool m_tappable = true;
    int m_radius = 10;
};
