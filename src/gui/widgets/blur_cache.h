#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

#include <array>

class QPainter;

// Gaussian-blurred sprites of simple shapes, kept by shape, size, device pixel ratio and colour,
// so an animation that comes back to a frame, or rests on one, blurs nothing again. A sprite is
// blurred and kept at reduced resolution when its blur is wide (about three pixels per sigma),
// which looks the same once smoothly scaled and costs a fraction of the time and memory. Draw
// sprites with Sprite::draw and QPainter::SmoothPixmapTransform.
class BlurCache final
{
public:
    // A blurred sprite and where its top-left corner goes, in logical pixels.
    struct Sprite
    {
        QImage image;
        QPointF topLeft;

        // Draws the sprite at its logical place and size (QPainter would draw an image whose
        // device pixel ratio is below 1 at its pixel size).
        void draw(QPainter &painter) const;
    };

    // The default holds what the screens show at once (the invite chip's pulse, a resting power
    // button, the banners' shadows) with room for an animation's recent frames.
    explicit BlurCache(qsizetype maxKilobytes = 3 * 1024);
    Q_DISABLE_COPY_MOVE(BlurCache)

    // The one cache of the widgets on the main thread.
    static BlurCache &shared();

    // A filled disc at `centre`.
    Sprite disc(QPointF centre, qreal radius, qreal sigma, QColor colour, qreal dpr);
    // A filled rounded rectangle of `size` whose top-left corner is at `topLeft`.
    Sprite roundedRect(QPointF topLeft, QSizeF size, qreal radius, qreal sigma, QColor colour,
                       qreal dpr);
    // A stroked arc with round caps around the origin, starting on the positive x axis and
    // sweeping clockwise; the caller turns it into place, so a turning arc keeps its sprite.
    Sprite arc(qreal radius, qreal sweepDeg, qreal strokeWidth, qreal sigma, QColor colour,
               qreal dpr);

    qsizetype size() const { return m_sprites.size(); }
    int misses() const { return m_misses; }
    qsizetype kilobytes() const { return m_sprites.totalCost(); }
    void clear() { m_sprites.clear(); }
    // Drops the sprites drawn least recently until at most `kilobytes` remain: an animation that
    // came to rest leaves behind only what is still drawn.
    void shrinkTo(qsizetype kilobytes);
    // What a resting screen keeps: the invite chip's pulse and a resting power button.
    static constexpr qsizetype restingKilobytes = 1024;

    // Blurs a premultiplied image in place with three box passes each way (close to a Gaussian
    // of `sigma` pixels); whatever lies outside the image counts as transparent.
    static void blur(QImage &image, qreal sigma);
    // The path of a clockwise arc as the painters draw it.
    static QPainterPath arcPath(QPointF centre, qreal radius, qreal startDeg, qreal sweepDeg);

private:
    struct Key
    {
        std::array<qint64, 9> v{};
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashRange(key.v.begin(), key.v.end(), seed);
        }
    };

    Sprite render(const Key &key, const QPainterPath &shape, bool stroke, qreal strokeWidth,
                  qreal sigma, QColor colour, qreal dpr);

    QCache<Key, Sprite> m_sprites;
    int m_misses = 0;
};
