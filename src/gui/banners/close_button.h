#pragma once

#include <QAbstractButton>

// The small close control of a dismissible banner: a close icon in the muted colour at 80 %
// with a round hover and press response, announced as a button with the toolkit's own
// localised "Close".
class CloseButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseButton)

public:
    static constexpr int side = 28;
    static constexpr int iconSize = 18;

    explicit CloseButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void retranslate();

    bool m_hovered = false;
};
