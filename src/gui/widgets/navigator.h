#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QVariantAnimation;

// The page stack of one window. The root page stays at the bottom; push() lays a page over it and
// completes, with the result the page was popped with, when it leaves the stack:
//     const QVariant picked = co_await Navigator::of(this)->push(page);
// A page that is dropped without a result (the back button, Escape, the navigator going away)
// gives an invalid QVariant. Pages slide in and out along the reading direction.
class Navigator final : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *root = nullptr, QWidget *parent = nullptr);
    ~Navigator() override;
    Q_DISABLE_COPY_MOVE(Navigator)

    // The navigator that holds `widget` (its nearest ancestor), or null.
    static Navigator *of(const QWidget *widget);

    // Replaces the root page (the stack above it stays).
    void setRoot(QWidget *root);
    // Takes ownership of `page`, best built inside the navigator (its parent) so that it is
    // styled once. The task may be dropped when no result is wanted.
    QCoro::Task<QVariant> push(QWidget *page);
    // Lays `page` over the current page without hiding it: the page below stays drawn and live
    // where the overlay lets it show. The overlay fades in over `enter` and out over `leave`
    // (zero: at once) instead of sliding. Completes as push() does.
    QCoro::Task<QVariant> pushOverlay(QWidget *page, std::chrono::milliseconds enter,
                                      std::chrono::milliseconds leave);
    // Removes the top page (never the root), completing its push with `result`.
    void pop(const QVariant &result = {});
    // Pops every page above the root, each without a result.
    void popToRoot();
    // The same, except the pages marked pinned, which stay in their order until they are popped
    // themselves: a page that shows what cannot be shown again survives a change of the root.
    void popToRootKeepingPinned();
    static void setPinned(QWidget *page, bool pinned);
    static bool isPinned(const QWidget *page);

    int depth() const { return int(m_pages.size()); }
    QWidget *rootPage() const { return m_root; }
    QWidget *currentPage() const;

signals:
    // The route observer: a page came on top / left the stack.
    void pushed(QWidget *page);
    void popped(QWidget *page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Entry;

    void layoutPages();
    QCoro::Task<QVariant> pushEntry(std::shared_ptr<Entry> entry);
    // Fades `page` in or out over `duration`, moving it by `shift` along the reading direction.
    void transition(QWidget *page, bool in, std::chrono::milliseconds duration, int shift,
                    std::function<void()> done);

    QPointer<QWidget> m_root;
    QList<std::shared_ptr<Entry>> m_pages;
    QVariantAnimation *m_animation;
};
