#pragma once

#include "widgets/labyrinth_painter.h"

#include <QPixmap>
#include <QWidget>

// The product's small logo tile: a dark rounded square with the logo mark in the theme's primary
// colour. The tile is drawn once into a pixmap and drawn again only when its colour, size or
// device pixel ratio changes.
class LogoMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoMark)

public:
    static constexpr QRgb tileColour = 0xFF1A1A2E;
    static constexpr qreal cornerFraction = 0.26;

    explicit LogoMark(qreal size, QWidget *parent = nullptr);

    qreal tileSize() const { return m_size; }
    const LabyrinthPainter &painter() const { return m_painter; }
    // The mark's colour; the current theme's primary at construction and on a style change.
    void setColour(const QColor &colour);
    // How many times the tile was drawn into its pixmap.
    int renderCount() const { return m_renders; }

    QSize sizeHint() const override;
    // The whole tile at `size` and `devicePixelRatio`.
    static QPixmap render(const LabyrinthPainter &painter, qreal size, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    LabyrinthPainter m_painter;
    qreal m_size;
    QPixmap m_tile;
    int m_renders = 0;
};
