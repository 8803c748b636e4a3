#pragma once

#include <QToolButton>

// A round flat button with an arrow: down while closed, up while open. Checked means open, which
// a screen reader reads as the state.
class ExpandButton final : public QToolButton
{
    Q_OBJECT

public:
    explicit ExpandButton(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ExpandButton)

    void setExpanded(bool expanded);
    bool expanded() const { return isChecked(); }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
