#include "widgets/cross_fade.h"

#include "widgets/kept_picture.h"

#include <QEvent>
#include <QPainter>

CrossFade::CrossFade(QWidget *window, QImage snapshot)
    : QWidget(window)
    , m_snapshot(std::move(snapshot))
    , m_fade(this)
{
    setObjectName(QStringLiteral("cross_fade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Fully shown, the picture hides the window: nothing under it is drawn until it fades.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    connect(&m_fade, &QVariantAnimation::finished, this, &CrossFade::end);
    window->installEventFilter(this);
}

CrossFade *CrossFade::take(QWidget *window)
{
    if (!window || !window->isVisible())
        return nullptr;
    // The earlier picture is part of the new one.
    QImage picture = KeptPicture::take(window);
    if (CrossFade *earlier = of(window))
        earlier->end();
    auto *fade = new CrossFade(window, std::move(picture));
    fade->show();
    fade->raise();
    return fade;
}

CrossFade *CrossFade::start(QWidget *window, std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return nullptr;
    CrossFade *fade = take(window);
    if (fade)
        fade->fadeOut(duration);
    return fade;
}

CrossFade *CrossFade::cover(QWidget *window)
{
    return take(window);
}

void CrossFade::fadeOut(std::chrono::milliseconds duration)
{
    if (m_fade.state() == QAbstractAnimation::Running)
        return;
    if (duration.count() <= 0) {
        end();
        return;
    }
    // The window shows through from now on.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_fade.setDuration(int(duration.count()));
    m_fade.start();
}

void CrossFade::end()
{
    hide();
    // The kept memory is free for the next picture now, not only once this is deleted.
    m_snapshot = QImage();
    deleteLater();
}

CrossFade *CrossFade::of(const QWidget *window)
{
    if (!window)
        return nullptr;
    for (CrossFade *fade : window->findChildren<CrossFade *>(Qt::FindDirectChildrenOnly)) {
        if (fade->isVisible())
            return fade;
    }
    return nullptr;
}

bool CrossFade::eventFilter(QObject *watched, QEvent *event)
{
    // A picture of another size would be stretched: the new look shows at once instead.
    if (watched == parent() && event->type() == QEvent::Resize) {
        m_fade.stop();
        end();
    }
    return QWidget::eventFilter(watched, event);
}

void CrossFade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawImage(QPoint(0, 0), m_snapshot);
}
