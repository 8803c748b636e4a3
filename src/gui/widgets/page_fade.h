#pragma once

#include <QGraphicsEffect>
#include <QPointer>

class QWidget;

// The opacity of a page while it slides in or out of the page stack. QGraphicsOpacityEffect
// draws its widget into a new pixmap of the page's size whenever the page changes, and a fresh
// megabyte of memory costs more to touch than to draw into; the allocator then keeps what was
// freed. This draws the page into one picture kept for every transition.
class PageFade final : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFade)

public:
    explicit PageFade(QWidget *page);
    // Readies the picture for pages of `stack`'s size over the next turns: the first touch of
    // megabytes of new memory would otherwise fall in the first frame of a transition.
    static void prepare(const QWidget *stack);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void draw(QPainter *painter) override;

private:
    QPointer<QWidget> m_page;
    qreal m_opacity = 1.0;
};
