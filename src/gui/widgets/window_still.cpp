#include "widgets/window_still.h"

#include "widgets/kept_picture.h"

#include <QEvent>
#include <QPainter>

WindowStill::WindowStill(QWidget *window, QImage picture)
    : QWidget(window)
    , m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("window_still"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture hides the window: nothing under it is drawn while it is held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

WindowStill *WindowStill::hold(QWidget *window)
{
    if (!window || !window->isVisible())
        return nullptr;
    auto *still = new WindowStill(window, KeptPicture::take(window));
    still->show();
    still->raise();
    return still;
}

void WindowStill::release()
{
    hide();
    // The kept memory is free for the next picture now, not only once this is deleted.
    m_picture = QImage();
    deleteLater();
}

bool WindowStill::eventFilter(QObject *watched, QEvent *event)
{
    // A picture of another size would be stretched: the window shows itself at once instead.
    if (watched == parent() && event->type() == QEvent::Resize)
        release();
    return QWidget::eventFilter(watched, event);
}

void WindowStill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_picture);
}
