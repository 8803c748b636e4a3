#include "widgets/cross_fade.h"

#include <QEvent>
#include <QPainter>

CrossFade::CrossFade(QWidget *window, QPixmap snapshot, std::chrono::milliseconds duration)
    : QWidget(window)
    , m_snapshot(std::move(snapshot))
    , m_fade(this)
{
    setObjectName(QStringLiteral("cross_fade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    m_fade.setDuration(int(duration.count()));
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

CrossFade *CrossFade::start(QWidget *window, std::chrono::milliseconds duration)
{
    if (!window || !window->isVisible() || duration.count() <= 0)
        return nullptr;
    QPixmap snapshot = window->grab();
    // The earlier picture is part of the new one.
    if (CrossFade *earlier = of(window)) {
        earlier->hide();
        earlier->deleteLater();
    }
    auto *fade = new CrossFade(window, std::move(snapshot), duration);
    fade->show();
    fade->raise();
    fade->m_fade.start();
    return fade;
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
    painter.drawPixmap(QPoint(0, 0), m_snapshot);
}
