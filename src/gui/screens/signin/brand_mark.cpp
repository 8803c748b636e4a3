/*
 * Paints a square logo with rounded corners: the picture fetched by setLogoUrl() or, while m_logo
 * is null, the built-in icon. A finished download fills m_logo and repaints; a failed one leaves
 * it null, so the built-in icon stays. A single-shot timer, started on press and stopped on
 * release, turns a hold into longPressed(), which the context-menu event emits as well.
 */
#include "screens/signin/brand_mark.h"
#include "screens/signin/brand_mark_accessible.h"

#include "theme/theme.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int kLongPressMs = 500;

// Qt offers objects to the factory by class name; null for anything but a BrandMark leaves the
// object to other factories.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("BrandMark")) {
        if (auto *mark = qobject_cast<BrandMark *>(object))
            return new BrandMarkAccessible(mark);
    }
    return nullptr;
}

// A logo is a small picture; anything larger is not read.
constexpr qint64 kMaxLogoBytes = 2 * 1024 * 1024;
} // namespace

BrandMark::BrandMark(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_press(new QTimer(this))
{
    // The static initialiser installs the factory once per process, however many marks are
    // created.
    static const bool accessible = (QAccessible::installFactory(&accessibleFor), true);
    Q_UNUSED(accessible)
    setObjectName(QStringLiteral("brand-mark"));
    setFixedSize(size, size);
    m_press->setSingleShot(true);
    m_press->setInterval(kLongPressMs);
    connect(m_press, &QTimer::timeout, this, &BrandMark::longPressed);
}

BrandMark::~BrandMark()
{
    // abort() emits finished() while the members still exist; the handler sees the error and only
    // schedules the reply's deletion.
    if (m_reply)
        m_reply->abort();
}

QSize BrandMark::sizeHint() const
{
    return {m_size, m_size};
}

QPixmap BrandMark::builtInIcon(int size, qreal devicePixelRatio)
{
    // Drawn once per size and ratio: reading the picture and rendering it would otherwise come
    // back with every frame of the header, a page sliding over it included.
    const QString key = QStringLiteral("brand_mark_builtin_%1@%2").arg(size).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The pixmap is sized in device pixels but drawn in logical ones: size 88 at ratio 2 gives 176
    // pixels a side, painted as 88.
    pixmap = QPixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so it has finished before the pixmap is shared with
        // the cache.
        QPainter p(&pixmap);
        QSvgRenderer(QStringLiteral(":/assets/tavrin_icon.svg"))
            .render(&p, QRectF(0, 0, size, size));
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void BrandMark::setLogoUrl(const QString &url)
{
    // A download still running is dropped first, so an old logo cannot arrive later and replace
    // the new one.
    if (m_reply)
        m_reply->abort();
    m_logo = QPixmap();
    update();
    const QUrl address(url.trimmed());
    const QString scheme = address.scheme().toLower();
    if (url.trimmed().isEmpty() || !address.isValid() || (scheme != u"https" && scheme != u"http"))
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    // Counts the bytes received, so the limit holds even when no total is announced. Aborting
    // makes finished() report an error, which keeps the built-in icon.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxLogoBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The reply is the sender here, so it is deleted later from the event loop, not inside its
        // own signal.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        QPixmap loaded;
        if (loaded.loadFromData(reply->readAll()) && !loaded.isNull()) {
            m_logo = loaded;
            update();
        }
    });
}

void BrandMark::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(box, m_size * 0.22, m_size * 0.22);
    p.setClipPath(clip);
    if (m_logo.isNull()) {
        p.drawPixmap(box.toRect(), builtInIcon(m_size, devicePixelRatioF()));
        return;
    }
    // The card colour shows through a transparent logo and beside one that is not square.
    p.fillPath(clip, theme.card);
    // The logo is fitted whole and centred: at size 88 and ratio 2, a 200×100 picture scales to
    // 176×88 pixels, is shown as 88×44 and starts 22 down.
    const QPixmap scaled = m_logo.scaled(QSize(m_size, m_size) * devicePixelRatioF(),
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QSizeF shown = QSizeF(scaled.size()) / devicePixelRatioF();
    p.drawPixmap(
        QRectF(QPointF((m_size - shown.width()) / 2, (m_size - shown.height()) / 2), shown), scaled,
        QRectF(scaled.rect()));
}

void BrandMark::mousePressEvent(QMouseEvent *event)
{
    m_press->start();
    QWidget::mousePressEvent(event);
}

void BrandMark::mouseReleaseEvent(QMouseEvent *event)
{
    m_press->stop();
    QWidget::mouseReleaseEvent(event);
}

void BrandMark::contextMenuEvent(QContextMenuEvent *event)
{
    // The press that led to this request may have started the timer; stopping it keeps one gesture
    // from being reported twice.
    m_press->stop();
    event->accept();
    emit longPressed();
}
