#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

// Pages side by side, one filling the view at a time, each built from its index the first time
// it comes into view and kept afterwards. Moving to a page slides there (ease-out cubic) and then
// reports the page; in right-to-left layouts the first page is at the right.
class PageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageView)

public:
    // Builds the page at `index` inside `parent` (the view), so it is styled there once; null
    // for not yet (it is asked again when the page next comes into view).
    using Builder = std::function<QWidget *(int index, QWidget *parent)>;

    PageView(int count, Builder builder, QWidget *parent = nullptr);

    int count() const { return int(m_pages.size()); }
    int currentPage() const { return m_current; }
    // The page at `index` when it has been built, else null.
    QWidget *page(int index) const;
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // Slides to `index` over the kit's tab-slide time; completes when the slide has ended (or was
    // replaced by another move). pageChanged follows when the page differs.
    QCoro::Task<void> animateToPage(int index);
    // The same slide for a caller that does not wait for its end (nothing is left waiting when
    // the view goes first).
    void slideToPage(int index);
    // The slide's length instead of the kit's tab-slide time; none: the kit's again.
    void setSlideDuration(std::optional<std::chrono::milliseconds> duration)
    {
        m_slideDuration = duration;
    }
    // Shows `index` at once, reporting nothing.
    void jumpToPage(int index);

signals:
    void pageChanged(int index);
    void slideEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *ensurePage(int index);
    void layoutPages();

    Builder m_builder;
    QList<QPointer<QWidget>> m_pages;
    int m_current = 0;
    int m_target = 0;
    double m_position = 0; // in pages: 1.5 is half way between the second and the third
    QVariantAnimation m_animation;
    std::optional<std::chrono::milliseconds> m_slideDuration;
};
