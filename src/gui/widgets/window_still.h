#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The window's last frame held on screen while the window changes underneath over several
// turns, then the new state drawn at once: the eye sees the change land in one frame, and
// nothing is drawn meanwhile. What the screen shows already is the picture, so none is taken.
class WindowStill final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowStill)

public:
    // Holds `window`'s frame from now on; null for a hidden window or one that draws nothing
    // already.
    static WindowStill *hold(QWidget *window);
    // The window draws its new state, and the still goes.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowStill(QWidget *window);

    QPointer<QWidget> m_window;
};
