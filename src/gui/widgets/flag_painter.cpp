/*
 * Turns a language code into a list of plain shapes and draws that list. shapes() picks a builder
 * by the code, and the builder appends fills, strokes or a label, measured from (0, 0) and scaled
 * to the given size. Later shapes cover earlier ones, so the order of appending matters. paint()
 * moves the canvas to the area's corner and replays the list, which is built anew on each call.
 * Codes are compared exactly, so "EN" gets the fallback and not the flag of "en".
 */
#include "widgets/flag_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {
FlagShape fillRect(const QRectF &rect, QColor colour)
{
    FlagShape shape;
    shape.kind = FlagShape::Kind::fill;
    shape.path.addRect(rect);
    shape.colour = colour;
    return shape;
}

FlagShape fillPath(QPainterPath path, QColor colour)
{
    FlagShape shape;
    shape.kind = FlagShape::Kind::fill;
    shape.path = std::move(path);
    shape.colour = colour;
    return shape;
}

FlagShape line(QPointF from, QPointF to, qreal width, QColor colour)
{
    FlagShape shape;
    shape.kind = FlagShape::Kind::stroke;
    shape.path.moveTo(from);
    shape.path.lineTo(to);
    shape.strokeWidth = width;
    shape.colour = colour;
    return shape;
}

// Three horizontal bands of equal height, top to bottom.
void tricolour(QList<FlagShape> &out, const QSizeF &size, QColor top, QColor middle, QColor bottom)
{
    const qreal w = size.width();
    const qreal band = size.height() / 3.0;
    out.append(fillRect(QRectF(0, 0, w, band), top));
    out.append(fillRect(QRectF(0, band, w, band), middle));
    // The last band takes whatever height is left, so rounding in the thirds cannot open a gap at
    // the bottom edge.
    out.append(fillRect(QRectF(0, 2 * band, w, size.height() - 2 * band), bottom));
}

// fallback() measures with this font and paint() draws with it, so the measured box fits the drawn
// text.
QFont labelFont(qreal pixelSize)
{
    QFont font;
    // A pixel size must be a whole number above zero, so a tiny flag still asks for 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

FlagPainter::FlagPainter(QString code)
    : m_code(std::move(code))
{
}

QList<FlagShape> FlagPainter::shapes(const QSizeF &size) const
{
    QList<FlagShape> out;
    if (m_code == u"ru")
        tricolour(out, size, QColor(0xFFFFFF), QColor(0x0039A6), QColor(0xD52B1E));
    else if (m_code == u"fa")
        tricolour(out, size, QColor(0x239F40), QColor(0xFFFFFF), QColor(0xDA0000));
    else if (m_code == u"en")
        unionJack(out, size);
    else if (m_code == u"zh")
        china(out, size);
    else if (m_code == u"kk")
        kazakhstan(out, size);
    else
        fallback(out, size, m_code);
    return out;
}

void FlagPainter::paint(QPainter &canvas, const QRectF &area) const
{
    // The translation, hint, direction, pen and font set below end with restore(), so the caller
    // gets the painter back as it was.
    canvas.save();
    canvas.translate(area.topLeft());
    canvas.setRenderHint(QPainter::Antialiasing);
    for (const FlagShape &shape : shapes(area.size())) {
        switch (shape.kind) {
        case FlagShape::Kind::fill:
            canvas.fillPath(shape.path, shape.colour);
            break;
        case FlagShape::Kind::stroke:
            // Flat caps stop a stroke at its end points, so the sun's rays keep the length
            // kazakhstan() gives them.
            canvas.strokePath(shape.path,
                              QPen(shape.colour, shape.strokeWidth, Qt::SolidLine, Qt::FlatCap));
            break;
        case FlagShape::Kind::label:
            // On a right-to-left painter AlignLeft would mean the right edge; the label is placed
            // from its top-left corner, so the direction is fixed first.
            canvas.setLayoutDirection(Qt::LeftToRight);
            canvas.setPen(shape.colour);
            canvas.setFont(labelFont(shape.pixelSize));
            canvas.drawText(QRectF(shape.textOrigin, shape.textSize),
                            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shape.text);
            break;
        }
    }
    canvas.restore();
}

QString FlagPainter::fallbackLabel(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("?");
    return code.left(2).toUpper();
}

void FlagPainter::unionJack(QList<FlagShape> &out, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor blue(0x012169), red(0xC8102E), white(0xFFFFFF);
    out.append(fillRect(QRectF(0, 0, w, h), blue));
    // Both white diagonals go down before the red ones and are twice as wide, so red keeps a white
    // edge: at h = 20, a red 2 over a white 4 leaves 1 on each side.
    for (const auto &[width, colour] : {std::pair{0.2 * h, white}, std::pair{0.1 * h, red}}) {
        out.append(line(QPointF(0, 0), QPointF(w, h), width, colour));
        out.append(line(QPointF(w, 0), QPointF(0, h), width, colour));
    }
    // Both white bars come before both red ones, so the red arms join in the middle with no white
    // across them. White shows 0.03 w beside the upright red bar and 0.05 h above and below the
    // level one.
    out.append(fillRect(QRectF(0.42 * w, 0, 0.16 * w, h), white));
    out.append(fillRect(QRectF(0, 0.37 * h, w, 0.26 * h), white));
    out.append(fillRect(QRectF(0.45 * w, 0, 0.10 * w, h), red));
    out.append(fillRect(QRectF(0, 0.42 * h, w, 0.16 * h), red));
}

void FlagPainter::china(QList<FlagShape> &out, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor yellow(0xFFDE00);
    out.append(fillRect(QRectF(0, 0, w, h), QColor(0xDE2910)));
    out.append(fillPath(star(QPointF(0.17 * w, 0.25 * h), 0.18 * h), yellow));
    // The small stars stay upright rather than turning towards the large one.
    for (const QPointF centre :
         {QPointF(0.35, 0.10), QPointF(0.42, 0.22), QPointF(0.42, 0.40), QPointF(0.35, 0.52)})
        out.append(fillPath(star(QPointF(centre.x() * w, centre.y() * h), 0.06 * h), yellow));
}

QPainterPath FlagPainter::star(QPointF centre, qreal outerRadius)
{
    constexpr double pi = std::numbers::pi;
    QPainterPath path;
    for (int i = 0; i < 5; ++i) {
        // y grows downwards, so starting at -pi/2 points the first tip straight up. The tips
        // follow clockwise 72 degrees apart, each notch 36 degrees after its tip.
        const double outer = 2.0 * i * pi / 5.0 - pi / 2.0;
        const double inner = outer + pi / 5.0;
        const QPointF tip(centre.x() + outerRadius * std::cos(outer),
                          centre.y() + outerRadius * std::sin(outer));
        // With the notches at 0.382 of the radius the edges line up from tip to tip, as in a
        // regular five-pointed star.
        const QPointF notch(centre.x() + 0.382 * outerRadius * std::cos(inner),
                            centre.y() + 0.382 * outerRadius * std::sin(inner));
        if (i == 0)
            path.moveTo(tip);
        else
            path.lineTo(tip);
        path.lineTo(notch);
    }
    path.closeSubpath();
    return path;
}

void FlagPainter::kazakhstan(QList<FlagShape> &out, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor gold(0xFEC50C);
    out.append(fillRect(QRectF(0, 0, w, h), QColor(0x00AFCA)));
    const QPointF c(0.5 * w, 0.45 * h);
    const qreal r = 0.16 * h;
    // Sixteen rays, 22.5 degrees apart, start 0.2 r outside the disc: at h = 100, r is 16 and a
    // ray runs from 19.2 to 27.2 from the centre.
    for (int i = 0; i < 16; ++i) {
        const double a = i * std::numbers::pi / 8.0;
        const QPointF dir(std::cos(a), std::sin(a));
        out.append(line(c + dir * 1.2 * r, c + dir * 1.7 * r, 0.03 * h, gold));
    }
    QPainterPath sun;
    sun.addEllipse(c, r, r);
    out.append(fillPath(sun, gold));
}

void FlagPainter::fallback(QList<FlagShape> &out, const QSizeF &size, const QString &code)
{
    const qreal w = size.width();
    const qreal h = size.height();
    out.append(fillRect(QRectF(0, 0, w, h), QColor(0x64748B)));
    FlagShape label;
    label.kind = FlagShape::Kind::label;
    label.text = fallbackLabel(code);
    label.colour = QColor(0xFFFFFF);
    label.pixelSize = 0.5 * h;
    // Equals the DemiBold that labelFont() sets, so the two have to change together.
    label.weight = 600;
    const QFontMetricsF metrics(labelFont(label.pixelSize));
    label.textSize = QSizeF(metrics.horizontalAdvance(label.text), metrics.height());
    // Half the spare room goes on each side; a label larger than the flag gets a negative origin
    // and overhangs evenly.
    label.textOrigin =
        QPointF((w - label.textSize.width()) / 2.0, (h - label.textSize.height()) / 2.0);
    out.append(label);
}
