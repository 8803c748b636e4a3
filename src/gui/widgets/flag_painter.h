#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// One shape of a painted flag: a filled area, a stroked line or a text label.
struct FlagShape
{
    enum class Kind
    {
        fill,
        stroke,
        label
    };

    Kind kind = Kind::fill;
    QPainterPath path; // fill: the area; stroke: the line
    QColor colour;
    qreal strokeWidth = 0;
    QString text;        // label only
    qreal pixelSize = 0; // label only
    int weight = 0;      // label only, 100…900
    QPointF textOrigin;  // label only: top-left corner of the laid-out text
    QSizeF textSize;     // label only
};

// Paints the small national flag of an interface language from plain shapes, so it looks the
// same at every scale and needs no image. Recognisable simplifications, not official renderings.
class FlagPainter final
{
public:
    explicit FlagPainter(QString code);

    const QString &code() const { return m_code; }

    // The shapes of the flag over an area of `size`, in painting order, from its top-left corner.
    QList<FlagShape> shapes(const QSizeF &size) const;
    // Paints the flag over the whole of `area`.
    void paint(QPainter &canvas, const QRectF &area) const;
    bool shouldRepaint(const FlagPainter &previous) const { return previous.m_code != m_code; }

    // The label of the fallback flag: the code's first two characters upper-cased, "?" for none.
    static QString fallbackLabel(const QString &code);

private:
    static void unionJack(QList<FlagShape> &out, const QSizeF &size);
    static void china(QList<FlagShape> &out, const QSizeF &size);
    static QPainterPath star(QPointF centre, qreal outerRadius);
    static void kazakhstan(QList<FlagShape> &out, const QSizeF &size);
    static void fallback(QList<FlagShape> &out, const QSizeF &size, const QString &code);

    QString m_code;
};
