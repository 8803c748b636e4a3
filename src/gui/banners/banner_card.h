#pragma once

#include "banners/banner_shadow.h"

#include <QColor>
#include <QList>
#include <QWidget>

// The card every banner over the connect screen is drawn as: a rounded box in its own fill with
// a thin border and optional shadows, inset from the overlay's edges with room for the shadow,
// and with room at its top right for the overlay's close button. Lay the content out in
// contentLayout().
class BannerCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerCard)

public:
    // Space around the card (for the shadow and between banners) and inside it.
    static constexpr QMargins outerMargins{12, 6, 12, 10};
    static constexpr QMargins padding{14, 12, 40, 12};

    explicit BannerCard(QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &border);
    void setShadows(const QList<BoxShadow> &shadows);
    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }
    const QList<BoxShadow> &shadows() const { return m_shadows; }
    // The card's own box inside the widget.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    QList<BoxShadow> m_shadows;
};
