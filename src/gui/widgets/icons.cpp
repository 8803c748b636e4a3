/*
 * Builds pixmaps of SVG resources in a requested colour, size and pixel ratio. icon() asks
 * pixmap() for an enabled and a disabled picture, and pixmap() takes the SVG bytes from source(),
 * which exists() uses too. File bytes and finished pixmaps stay in two static hashes that nothing
 * here empties or locks, so calls belong on the GUI thread, as QPixmap does.
 */
#include "widgets/icons.h"

#include "theme/color_scheme.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QString resourcePath(const QString &name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QByteArray source(const QString &name)
{
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile file(resourcePath(name));
        // A file that cannot be opened is stored as empty bytes, so a missing name is looked up on
        // disk once and then stays missing.
        it = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}
} // namespace

bool Icons::exists(const QString &name)
{
    return !source(name).isEmpty();
}

bool Icons::followsReadingDirection(const QString &name)
{
    return name == QLatin1String("arrow_back") || name == QLatin1String("chevron_right") ||
           name == QLatin1String("send");
}

QPixmap Icons::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio,
                      Qt::LayoutDirection direction)
{
    const bool mirror = direction == Qt::RightToLeft && followsReadingDirection(name);
    // For example, "send" in opaque red at size 18, ratio 2, mirrored, gives
    // "send|#ffff0000|18|2m". Icons that do not follow the direction share one entry for both
    // layouts.
    const QString key = name + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(size) +
                        u'|' + QString::number(devicePixelRatio) + (mirror ? u'm' : u'-');
    static QHash<QString, QPixmap> cache;
    if (const auto hit = cache.constFind(key); hit != cache.cend())
        return *hit;

    QByteArray svg = source(name);
    if (svg.isEmpty()) {
        qWarning().noquote() << QStringLiteral("[icons] no icon named %1").arg(name);
        return {};
    }
    // The drawings are in black; the colour goes in without its alpha, which the painter adds.
    QColor opaque = color;
    opaque.setAlpha(255);
    svg.replace("#000000", opaque.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // 18 at a ratio of 1.25 is 22.5, drawn 23 pixels wide. At least one pixel keeps the pixmap
    // from being null.
    const int device = qMax(1, qRound(size * devicePixelRatio));
    QPixmap out(device, device);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(color.alphaF());
        if (mirror) {
            // Scaling by -1 sends x to -x, left of the pixmap; the translation brings it back to
            // device - x.
            painter.translate(device, 0);
            painter.scale(-1, 1);
        }
        renderer.render(&painter, QRectF(0, 0, device, device));
    }
    out.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, out);
    return out;
}

QIcon Icons::icon(const QString &name, const QColor &color, int size, Qt::LayoutDirection direction)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QIcon icon;
    icon.addPixmap(pixmap(name, color, size, dpr, direction), QIcon::Normal);
    icon.addPixmap(pixmap(name, withOpacity(color, 0.38), size, dpr, direction), QIcon::Disabled);
    return icon;
}
