#pragma once

#include <QImage>
#include <QWidget>

// A picture of the window as it is, held over it while the window changes underneath over
// several turns, and taken away at once: the eye sees the change land in one frame, and
// nothing under the picture is drawn meanwhile. It takes no input.
class WindowStill final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowStill)

public:
    // Takes the picture of `window` now and lays it over the window; null for a hidden window.
    static WindowStill *hold(QWidget *window);
    // The window shows itself again.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    WindowStill(QWidget *window, QImage picture);

    QImage m_picture;
};
