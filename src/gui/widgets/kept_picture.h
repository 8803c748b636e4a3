#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

class QWidget;

// The memory of a picture of the window, kept from one use to the next. A fresh picture of a
// whole window is megabytes of new memory whose first touch costs far more than drawing into
// it; kept, and touched ahead a few rows a turn, a picture costs only the drawing.
class KeptPicture final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeptPicture)

public:
    // Readies the memory for `window` over the next turns.
    static void prepare(const QWidget *window);
    // `window` drawn as it is now, into the kept memory unless a picture taken earlier is still
    // in use (then into new memory).
    static QImage take(QWidget *window);
    // The kept memory as an image of at least `pixels` in `format` (of the same depth), for a
    // drawing that hands it back by letting the image go; new memory when the kept one is too
    // small or in use. Page transitions draw into it, so the window keeps one picture, not two.
    static QImage borrow(QSize pixels, QImage::Format format);

private:
    KeptPicture();
    static KeptPicture &instance();
    void touchSome();

    QImage m_image;
    int m_touched = 0;
    // A zero timer, not posted calls: a chain of posted calls keeps the loop's timers waiting
    // until it ends, so all of it would run as one turn.
    QTimer m_touchTimer;
};
