#include "widgets/cross_fade.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {
// The picture's memory, kept from one fade to the next. A fresh picture of a whole window is
// megabytes of new memory whose first touch costs far more than drawing into it; kept, and
// touched ahead a few rows a turn, a fade costs only the drawing.
class KeptPicture final : public QObject
{
public:
    static KeptPicture &instance()
    {
        static KeptPicture kept;
        return kept;
    }

    static QSize sizeFor(const QWidget *window)
    {
        return window->size() * window->devicePixelRatio();
    }

    void prepare(QWidget *window)
    {
        if (m_image.size() == sizeFor(window))
            return;
        m_image = QImage(sizeFor(window), QImage::Format_RGB32);
        m_touched = 0;
        QTimer::singleShot(0, this, [this] { touchSome(); });
    }

    // The picture to draw `window` into: the kept one, unless a fade still shows it.
    QImage &forWindow(QWidget *window)
    {
        if (m_image.size() != sizeFor(window))
            m_image = QImage(sizeFor(window), QImage::Format_RGB32);
        m_image.setDevicePixelRatio(window->devicePixelRatio());
        m_touched = m_image.height();
        return m_image;
    }

private:
    KeptPicture() = default;

    void touchSome()
    {
        // About a millisecond of first touches a turn.
        constexpr int rowsPerTurn = 96;
        const int end = std::min(m_image.height(), m_touched + rowsPerTurn);
        for (; m_touched < end; ++m_touched)
            std::memset(m_image.scanLine(m_touched), 0, size_t(m_image.bytesPerLine()));
        if (m_touched < m_image.height())
            QTimer::singleShot(0, this, [this] { touchSome(); });
    }

    QImage m_image;
    int m_touched = 0;
};
} // namespace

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
    connect(&m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    window->installEventFilter(this);
}

void CrossFade::prepare(QWidget *window)
{
    if (window)
        KeptPicture::instance().prepare(window);
}

CrossFade *CrossFade::take(QWidget *window)
{
    if (!window || !window->isVisible())
        return nullptr;
    QImage &picture = KeptPicture::instance().forWindow(window);
    // The earlier picture is part of the new one.
    window->render(&picture);
    if (CrossFade *earlier = of(window)) {
        earlier->hide();
        earlier->deleteLater();
    }
    auto *fade = new CrossFade(window, picture);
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
        hide();
        deleteLater();
        return;
    }
    // The window shows through from now on.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_fade.setDuration(int(duration.count()));
    m_fade.start();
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
        hide();
        deleteLater();
    }
    return QWidget::eventFilter(watched, event);
}

void CrossFade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawImage(QPoint(0, 0), m_snapshot);
}
