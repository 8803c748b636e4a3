/*
 * Keeps a stack of full-size child widgets over a root and ties each one to a coroutine that waits
 * for its result. push() and pushOverlay() both go through pushEntry(), which shows the page and
 * suspends on the entry's outcome; pop(), popToRootKeepingPinned() and the destructor take entries
 * off and then set that outcome, which lets the waiting caller go on. All movement runs through
 * transition() on one shared animation, so starting a transition first completes the one before
 * it, including its closing callback.
 */
#include "widgets/navigator.h"

#include "util/shared_outcome.h"
#include "widgets/kit_timings.h"
#include "widgets/page_fade.h"

#include <QKeyEvent>
#include <QVariantAnimation>

// One level of the stack. It is held by shared pointer because the suspended pushEntry() coroutine
// still refers to it after pop() has taken it off the list.
struct Navigator::Entry
{
    QPointer<QWidget> page;
    SharedOutcome<QVariant> result;
    bool overlay = false;
    // An overlay's own fades; pages slide over the kit's page transition as it is then.
    std::chrono::milliseconds enter{};
    std::chrono::milliseconds leave{};

    std::chrono::milliseconds entering() const
    {
        return overlay ? enter : KitTimings::current().pageTransition;
    }
    std::chrono::milliseconds leaving() const
    {
        return overlay ? leave : KitTimings::current().pageTransition;
    }
};

namespace {
// How far a page slides in and out, along the reading direction.
constexpr int kSlideShift = 32;
} // namespace

Navigator::Navigator(QWidget *root, QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("navigator"));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    if (root)
        setRoot(root);
}

// The list is emptied before any outcome is set, so code resumed by one finds no pages left to
// pop.
Navigator::~Navigator()
{
    // Whoever still waits on a page learns that it is gone.
    const auto pages = std::exchange(m_pages, {});
    for (const auto &entry : pages) {
        auto result = entry->result;
        result.setValue(QVariant());
    }
}

// The walk starts at the widget itself, so a navigator passed in is its own answer.
Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    return nullptr;
}

// Needs a non-null root, which the constructor checks before calling. Passing the present root
// again keeps it instead of deleting it.
void Navigator::setRoot(QWidget *root)
{
    if (m_root && m_root != root)
        m_root->deleteLater();
    m_root = root;
    root->setParent(this);
    // Pages already on the stack must stay above the new root.
    root->lower();
    root->setVisible(m_pages.isEmpty());
    layoutPages();
}

QWidget *Navigator::currentPage() const
{
    return m_pages.isEmpty() ? m_root.data() : m_pages.last()->page.data();
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    return pushEntry(std::make_shared<Entry>(Entry{page, {}, false, {}, {}}));
}

QCoro::Task<QVariant> Navigator::pushOverlay(QWidget *page, std::chrono::milliseconds enter,
                                             std::chrono::milliseconds leave)
{
    return pushEntry(std::make_shared<Entry>(Entry{page, {}, true, enter, leave}));
}

// QCoro tasks start at once, so the page is on the stack and shown by the time push() returns,
// even if the caller drops the task. The code after co_await runs when the page's outcome is set.
QCoro::Task<QVariant> Navigator::pushEntry(std::shared_ptr<Entry> entry)
{
    // Read before the append, after which currentPage() would be the new page itself.
    QPointer<QWidget> below = currentPage();
    QWidget *page = entry->page;
    const SharedOutcome<QVariant> result = entry->result;
    m_pages.append(entry);
    // A page built inside the stack is styled already; given a new parent, all of it would be
    // styled again.
    if (page->parentWidget() != this)
        page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->raise();
    page->setFocus();
    if (entry->overlay) {
        // Nothing is hidden afterwards, since the page below must stay visible through the
        // overlay.
        transition(page, true, entry->entering(), 0, [] {});
    } else {
        // The page below is hidden only once the new one covers it fully; until then it shows
        // through the fade. The weak pointer allows for its deletion during the slide.
        transition(page, true, entry->entering(), kSlideShift, [below] {
            if (below)
                below->hide();
        });
    }
    emit pushed(page);
    const QVariant value = co_await result;
    co_return value;
}

void Navigator::pop(const QVariant &result)
{
    if (m_pages.isEmpty())
        return;
    // Taken off first, so that currentPage() now names the page underneath, or the root. The local
    // pointer keeps the entry alive to the end of the method.
    const std::shared_ptr<Entry> entry = m_pages.takeLast();
    QWidget *below = currentPage();
    QPointer<QWidget> page = entry->page;
    // The slide ends a push still under way first, whose end hides the page below; only then
    // may that page be shown again.
    if (page) {
        page->raise();
        // The callback may run inside this call when the duration is zero, but deleteLater() waits
        // for the event loop, so the pointer is still valid for popped() below.
        transition(page, false, entry->leaving(), entry->overlay ? 0 : kSlideShift, [page] {
            if (page)
                page->deleteLater();
        });
    }
    if (below) {
        below->setGeometry(rect());
        below->show();
        below->setFocus();
        if (page)
            page->raise();
    }
    // Observers hear of the removal before the outcome is set. The pointer is null if the page was
    // deleted elsewhere while on the stack.
    emit popped(page);
    entry->result.setValue(result);
}

void Navigator::popToRoot()
{
    while (!m_pages.isEmpty())
        pop();
}

namespace {
const char *const kPinned = "navigatorPinned";
} // namespace

void Navigator::setPinned(QWidget *page, bool pinned)
{
    // The mark is a dynamic property of the page, so it can be set before the page is pushed.
    page->setProperty(kPinned, pinned);
}

bool Navigator::isPinned(const QWidget *page)
{
    return page && page->property(kPinned).toBool();
}

// With the stack A, B (pinned), C from bottom to top, C is popped with its transition, B is
// skipped, and A is removed without one because it is no longer on top. Without a pinned page,
// each entry is the top one when its turn comes, so all go through pop().
void Navigator::popToRootKeepingPinned()
{
    // From the top down: the top page leaves as pop() does; one under a pinned page leaves
    // at once, unseen.
    for (qsizetype i = m_pages.size() - 1; i >= 0; --i) {
        // A receiver of popped() can shorten the stack during the loop, so the index is checked
        // again on each round.
        if (i >= m_pages.size() || isPinned(m_pages.at(i)->page))
            continue;
        if (i == m_pages.size() - 1) {
            pop();
            continue;
        }
        const std::shared_ptr<Entry> entry = m_pages.takeAt(i);
        QPointer<QWidget> page = entry->page;
        if (page) {
            page->hide();
            page->deleteLater();
        }
        emit popped(page);
        entry->result.setValue(QVariant());
    }
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Enlarges the shared picture ahead of the next transition, so that its first frame need not
    // allocate it.
    PageFade::prepare(this);
    layoutPages();
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // With only the root left, Escape goes on to the base class.
    if (event->key() == Qt::Key_Escape && !m_pages.isEmpty()) {
        pop();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hidden pages are resized too, so they have the right size when a pop shows them again. A page
// caught in mid-slide goes to x = 0 until the next animation step moves it.
void Navigator::layoutPages()
{
    if (m_root)
        m_root->setGeometry(rect());
    for (const auto &entry : std::as_const(m_pages)) {
        if (entry->page)
            entry->page->setGeometry(rect());
    }
}

void Navigator::transition(QWidget *page, bool in, std::chrono::milliseconds duration, int shift,
                           std::function<void()> done)
{
    // One transition at a time: a new one ends the previous at its target.
    if (m_animation->state() == QAbstractAnimation::Running) {
        // Jumping to the end delivers the last value and finished(), which runs the previous
        // callback. This has to come before the disconnect below, or that page would never be
        // hidden or deleted.
        m_animation->setCurrentTime(m_animation->duration());
        m_animation->stop();
    }
    m_animation->disconnect(this);
    // Without a duration the callback runs before this method returns.
    if (duration <= std::chrono::milliseconds::zero()) {
        page->setGraphicsEffect(nullptr);
        page->move(0, 0);
        done();
        return;
    }
    auto *effect = new PageFade(page);
    // The page takes ownership of the effect and deletes any earlier one.
    page->setGraphicsEffect(effect);
    const int signedShift = (layoutDirection() == Qt::RightToLeft ? -1 : 1) * shift;
    const QPointer<QWidget> target = page;
    // For a page entering with a shift of 32, t = 0.25 gives opacity 0.25 and x = 24, or -24 in a
    // right-to-left layout. For a leaving page the same t gives opacity 0.75 and x = 8. The effect
    // dies with its page, so the check on the target covers both pointers.
    const auto apply = [target, effect, signedShift, in](qreal t) {
        if (!target)
            return;
        const qreal v = in ? t : 1 - t;
        effect->setOpacity(v);
        target->move(int((1 - v) * signedShift), 0);
    };
    // Sets the starting look now, as a new PageFade is fully opaque until told otherwise.
    apply(0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant &v) { apply(v.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [target, done = std::move(done)] {
        if (target) {
            target->setGraphicsEffect(nullptr);
            target->move(0, 0);
        }
        done();
    });
    m_animation->setDuration(int(duration.count()));
    m_animation->start();
}
