#pragma once

#include "widgets/ink.h"

#include <QFrame>

// A box on a tint of one colour role: the role at `opacity`, rounded by `radius`. It reads the
// role again from the current theme at every paint, so it follows theme changes by itself.
// Holds whatever layout it is given.
class TintedBox final : public QFrame
{
    Q_OBJECT

public:
    TintedBox(Ink ink, qreal opacity, int radius, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TintedBox)

    void setInk(Ink ink);
    Ink ink() const { return m_ink; }
    // The colour the box is tinted with now, at full strength.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ink m_ink;
    qreal m_opacity;
    int m_radius;
};
