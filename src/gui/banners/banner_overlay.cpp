/*
 * Stacks a column of banners over a body widget without a layout of its own. place() sets both
 * geometries by hand; it runs when the overlay is resized and when the column's layout asks for a
 * new pass, which the event filter catches. The size hints come from the body alone, so banners
 * never make the overlay ask for more room.
 */
#include "banners/banner_overlay.h"

#include <QEvent>
#include <QVBoxLayout>

BannerOverlay::BannerOverlay(QWidget *child, const QList<QWidget *> &banners, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_column(new QWidget(this))
{
    setObjectName(QStringLiteral("banner_overlay"));
    m_column->setObjectName(QStringLiteral("banner_column"));
    if (m_child)
        m_child->setParent(this);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0); // each banner brings its own spacing; an empty one costs nothing
    addBanners(banners);
    m_column->raise();
    m_column->installEventFilter(this);
}

void BannerOverlay::addBanners(const QList<QWidget *> &banners)
{
    for (QWidget *banner : banners)
        m_column->layout()->addWidget(banner);
}

QSize BannerOverlay::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

QSize BannerOverlay::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QWidget::minimumSizeHint();
}

void BannerOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool BannerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A banner that appears, disappears or changes its text changes the column's height.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void BannerOverlay::place()
{
    if (m_child)
        m_child->setGeometry(rect());
    QLayout *layout = m_column->layout();
    // Settles a pending layout pass first, so the height below is measured from the banners'
    // present content.
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width())
                                                   : layout->totalSizeHint().height();
    // The column is cut off at the overlay's height: banners needing 300 in an overlay 200 tall
    // get 200.
    m_column->setGeometry(0, 0, width(), qMin(height, this->height()));
    m_column->raise();
}
