/*
 * Places pages by a fractional position that an animation moves toward a target index.
 * slideToPage() builds the pages on the way and starts the animation; each step updates m_position
 * and calls layoutPages(), which sets geometry and visibility from it. At the end the current
 * index is settled first, and then slideEnded and, if the page differs, pageChanged are emitted.
 * animateToPage() is the same slide with a coroutine waiting on those ends.
 */
#include "widgets/page_view.h"

#include "util/shared_outcome.h"
#include "widgets/kit_timings.h"

#include <QCoroSignal>
#include <QEasingCurve>
#include <QEvent>
#include <QPointer>

#include <cmath>

PageView::PageView(int count, Builder builder, QWidget *parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
{
    m_pages.resize(count);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toDouble();
        layoutPages();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_position = m_target;
        layoutPages();
        // Compared before m_current is overwritten, so sliding back to the current page reports no
        // change.
        const bool moved = m_current != m_target;
        m_current = m_target;
        emit slideEnded();
        if (moved)
            emit pageChanged(m_current);
    });
    if (count > 0)
        ensurePage(0);
}

QWidget *PageView::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index).data() : nullptr;
}

// Returns null for an index out of range or when the builder declines, and the empty slot is tried
// again next time. A page deleted elsewhere also reads as null and is built anew.
QWidget *PageView::ensurePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    if (!m_pages.at(index)) {
        QWidget *built = m_builder(index, this);
        if (!built)
            return nullptr;
        if (built->parentWidget() != this)
            built->setParent(this);
        m_pages[index] = built;
        built->show();
    }
    return m_pages.at(index);
}

QCoro::Task<void> PageView::animateToPage(int index)
{
    if (index < 0 || index >= m_pages.size())
        co_return;
    slideToPage(index);
    // Ends with the slide, or with the view when it goes first: a waiting caller is never left
    // suspended.
    SharedOutcome<void> ended;
    // Both connections hold copies of one outcome, so whichever signal comes first resumes the
    // caller.
    const auto settle = [ended]() mutable {
        ended.setValue();
    };
    const QMetaObject::Connection slid = connect(this, &PageView::slideEnded, settle);
    const QMetaObject::Connection gone = connect(this, &QObject::destroyed, settle);
    const QPointer<PageView> self(this);
    co_await ended;
    // The view may have been destroyed during the wait, so its members can be used only after this
    // check.
    if (self) {
        disconnect(slid);
        disconnect(gone);
    }
}

void PageView::slideToPage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    // Pages passed on the way come into view, so they are built too.
    const int from = int(std::floor(m_position));
    // From position 0.4 to index 2 this covers pages 0, 1 and 2; the range also works when moving
    // backward.
    for (int i = std::min(from, index); i <= std::max(from, index); ++i)
        ensurePage(i);
    // Stopping midway emits no finished(), so a replaced slide reports nothing of its own and
    // slideEnded comes with the new one.
    m_animation.stop();
    m_target = index;
    m_animation.setDuration(int(m_slideDuration.value_or(KitTimings::current().tabSlide).count()));
    // Starting from the present position lets a redirected slide continue from where it is instead
    // of jumping.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(double(index));
    m_animation.start();
}

void PageView::jumpToPage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    m_animation.stop();
    ensurePage(index);
    // All three values are set together, so nothing of an abandoned slide's target remains.
    m_current = m_target = index;
    m_position = index;
    layoutPages();
}

// At width 400 and position 1.25, page 1 lies at x = -100 and page 2 at x = 300, both visible,
// while page 0 at -500 is hidden. A right-to-left layout flips the signs.
void PageView::layoutPages()
{
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_pages.size(); ++i) {
        QWidget *p = m_pages.at(i);
        if (!p)
            continue;
        const double offset = (i - m_position) * w;
        const int x = int(std::lround(rtl ? -offset : offset));
        p->setGeometry(x, 0, w, height());
        // Pages out of view take no input and no focus.
        p->setVisible(std::abs(i - m_position) < 1.0);
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void PageView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The mirrored positions depend on the direction, so they are computed again.
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutPages();
}
