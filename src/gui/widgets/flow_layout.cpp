/*
 * Breaks the items into rows by their size hints. arrange() does the work for both uses:
 * heightForWidth() runs it only to learn the height, and setGeometry() runs it to place the items,
 * so the two agree on where rows break. The layout owns the items in its list until takeAt() hands
 * one over.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_hSpacing(horizontalSpacing)
    , m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Room for the widest and the tallest item is enough, since the rows can wrap down to one item
    // each.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // The hint is that of a single row: widths 30 and 40 with spacing 8 give 78.
        width += item->sizeHint().width() + (width > 0 ? m_hSpacing : 0);
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    struct Placed
    {
        QLayoutItem *item;
        QSize size;
        int x;
    };
    QList<Placed> line;
    int lineHeight = 0;
    int y = area.y();
    // Items of one line share its height and sit in its middle, so buttons of different
    // heights line up.
    const auto flush = [&] {
        if (apply) {
            for (const Placed &p : std::as_const(line)) {
                // x counts from the leading edge. In an area 100 wide starting at 0, an item 30
                // wide at x = 10 lands at 60 when mirrored; the + 1 is there because
                // QRect::right() is the last pixel inside.
                const int left = rtl ? area.right() + 1 - p.x - p.size.width() : area.x() + p.x;
                p.item->setGeometry(
                    QRect(QPoint(left, y + (lineHeight - p.size.height()) / 2), p.size));
            }
        }
        line.clear();
    };
    int x = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The x > 0 test keeps a first item from wrapping and leaving an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            flush();
            y += lineHeight + m_vSpacing;
            x = 0;
            lineHeight = 0;
        }
        line.append({item, size, x});
        x += size.width() + m_hSpacing;
        lineHeight = qMax(lineHeight, size.height());
    }
    flush();
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
