#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

class QVariantAnimation;
class QScrollArea;

// The slide-up sheet: a scrim over the window and a panel rising from the bottom edge with a drag
// handle, rounded top corners and the content, sized by the content (up to the window's height
// less a top margin; taller content scrolls). Escape, a click on the scrim, dragging the panel
// down and close() dismiss it. It is modal for the keyboard too: Tab and Shift+Tab go round the
// sheet's own controls, and the focus never rests on a widget behind the scrim.
//     const QVariant answer = co_await BottomSheet::open(this, content);
class BottomSheet final : public QWidget
{
    Q_OBJECT

public:
    // Opens `content` (taken over) over the window of `anchor`; completes with the value given to
    // close(), or an invalid QVariant when dismissed otherwise.
    static QCoro::Task<QVariant> open(QWidget *anchor, QWidget *content);
    // The sheet over the window of `anchor`, built but not shown, and its empty content: what is
    // built in it is styled once, where content built apart is styled again when a sheet takes
    // it. open() with this content shows this sheet.
    static QWidget *prepare(QWidget *anchor);
    // The sheet that holds `widget`, or null.
    static BottomSheet *of(const QWidget *widget);

    ~BottomSheet() override;
    Q_DISABLE_COPY_MOVE(BottomSheet)

    // Slides the sheet down and completes open() with `result`. Repeated calls do nothing.
    void close(const QVariant &result = {});
    QWidget *panel() const { return m_panel; }
    bool isClosing() const { return m_closing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct State;

    BottomSheet(QWidget *window, QWidget *content);
    void place();
    int panelHeight() const;
    void animateTo(qreal target, std::function<void()> done);
    void setShown(qreal t);
    // Takes the focus back when it went to a widget of the window outside the sheet.
    void keepFocusInside(QWidget *now);

    std::shared_ptr<State> m_state;
    QPointer<QWidget> m_window;
    QWidget *m_panel;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVariantAnimation *m_animation;
    qreal m_shown = 0;    // 0 hidden … 1 fully up
    int m_dragOffset = 0; // how far a drag has pulled the panel down
    bool m_closing = false;
    bool m_opened = false;
    QMetaObject::Connection m_focusWatch;

    friend class SheetPanel;
};
