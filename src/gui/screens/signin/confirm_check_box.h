#pragma once

#include <QCheckBox>

// The check box of a confirmation row, drawn from the theme: an outlined box that fills with the
// primary colour and a check mark when ticked, the text beside it (wrapped when long).
class ConfirmCheckBox final : public QCheckBox
{
    Q_OBJECT

public:
    explicit ConfirmCheckBox(const QString &text, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ConfirmCheckBox)

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QRect textRect(int width) const;
};
