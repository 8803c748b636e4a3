#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// An on/off switch: primary thumb on a primary track at 30 % when on, an on-surface-variant thumb
// on an outline-variant track when off. The thumb slides when toggled.
class Switch final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Switch)

    QSize sizeHint() const override;
    // 0 off … 1 on; between the two while the thumb moves.
    qreal position() const { return m_position; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;

private:
    void animateTo(bool on);

    qreal m_position = 0;
    QVariantAnimation *m_animation;
};
