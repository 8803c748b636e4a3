#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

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
    // Takes ownership of `page`. The task may be dropped when no result is wanted.
    QCoro::Task<QVariant> push(QWidget *page);
    // Removes the top page (never the root), completing its push with `result`.
    void pop(const QVariant &result = {});
    // Pops every page above the root, each without a result.
    void popToRoot();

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
    void slide(QWidget *page, bool in, std::function<void()> done);

    QPointer<QWidget> m_root;
    QList<std::shared_ptr<Entry>> m_pages;
    QVariantAnimation *m_animation;
};
