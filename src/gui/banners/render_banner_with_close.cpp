/*
 * Lays a close button over a banner within one rectangle. The size queries go to the banner's item
 * alone, so the button has no say in the element's size; setGeometry() then gives the banner the
 * whole rectangle and puts the button on top, or hides it when the banner is empty. Either widget
 * may be null, and the items made for them here live as long as the layout.
 */
#include "banners/render_banner_with_close.h"

#include <QWidget>

#include <algorithm>

RenderBannerWithClose::RenderBannerWithClose(QWidget *banner, QWidget *closeButton, QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    if (banner) {
        addChildWidget(banner);
        m_banner = std::make_unique<QWidgetItem>(banner);
    }
    if (closeButton) {
        addChildWidget(closeButton);
        m_close = std::make_unique<QWidgetItem>(closeButton);
        closeButton->raise(); // painted after the banner and hit first
    }
}

RenderBannerWithClose::~RenderBannerWithClose() = default;

QPoint RenderBannerWithClose::closePosition(QSize size, QSize button)
{
    // An element 400 wide with a button 24 wide gives 400 - 22 - 24 = 354. One only 30 wide would
    // give -16, which is clamped to 0.
    const int x = std::clamp(size.width() - closeInsetRight - button.width(), 0, size.width());
    const int y = std::clamp(closeInsetTop, 0, size.height());
    return QPoint(x, y);
}

void RenderBannerWithClose::addItem(QLayoutItem *item)
{
    // A layout owns the items handed to it, so one that is not kept must be deleted here.
    delete item; // the two children are fixed at construction
}

QLayoutItem *RenderBannerWithClose::itemAt(int index) const
{
    // Without a banner the close button moves up to index 0: callers walk the indexes until they
    // get null, so there must be no gap.
    if (index == 0)
        return m_banner ? m_banner.get() : m_close.get();
    if (index == 1 && m_banner)
        return m_close.get();
    return nullptr;
}

QLayoutItem *RenderBannerWithClose::takeAt(int)
{
    return nullptr; // the items live as long as the layout
}

int RenderBannerWithClose::count() const
{
    return int(bool(m_banner)) + int(bool(m_close));
}

QSize RenderBannerWithClose::sizeHint() const
{
    return m_banner ? m_banner->sizeHint() : QSize(0, 0);
}

QSize RenderBannerWithClose::minimumSize() const
{
    return m_banner ? m_banner->minimumSize() : QSize(0, 0);
}

QSize RenderBannerWithClose::maximumSize() const
{
    return m_banner ? m_banner->maximumSize() : QSize(0, 0);
}

bool RenderBannerWithClose::hasHeightForWidth() const
{
    return m_banner && m_banner->hasHeightForWidth();
}

int RenderBannerWithClose::heightForWidth(int width) const
{
    return m_banner ? m_banner->heightForWidth(width) : 0;
}

Qt::Orientations RenderBannerWithClose::expandingDirections() const
{
    return m_banner ? m_banner->expandingDirections() : Qt::Orientations();
}

void RenderBannerWithClose::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // A widget item counts as empty while its widget is explicitly hidden, which is how a hidden
    // banner takes its button along.
    const bool bannerShows = m_banner && !m_banner->isEmpty() && !rect.isEmpty();
    if (m_banner)
        m_banner->setGeometry(rect);
    if (!m_close)
        return;
    QWidget *close = m_close->widget();
    m_closeShown = bannerShows;
    if (!bannerShows) {
        // Nothing to close: no size, not painted, not hit.
        close->setGeometry(QRect(rect.topLeft(), QSize(0, 0)));
        close->hide();
        return;
    }
    // Capped to the element, so a button larger than a tiny banner shrinks with it.
    const QSize button = close->sizeHint().boundedTo(rect.size());
    close->setGeometry(QRect(rect.topLeft() + closePosition(rect.size(), button), button));
    close->show();
    close->raise();
}
