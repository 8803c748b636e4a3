/*
 * Paints a pill-shaped button whose glow, fill and border pulse with a value supplied by its state
 * object. Each value is rounded to a step, and a repaint is asked for just when the step differs
 * from the one last painted. Painting turns the step into opacities and lays cached images over a
 * blurred shadow, so a frame does no text or path drawing unless the look changed or the button is
 * pressed. Show, hide and window activation events decide whether the pulse runs.
 */
#include "screens/connect/invite_chip.h"

#include "theme/theme.h"
#include "widgets/blur_cache.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {
constexpr int kMaxWidth = 300;
constexpr int kHeight = 40;
constexpr int kPadding = 14;
constexpr int kIcon = 18;
constexpr int kGap = 8;
// Measured and painted text can differ by a pixel or two (hinting, fallback fonts).
constexpr int kSlack = 8;
// Room around the pill for its shadow: the widest blur plus the spread.
constexpr int kHalo = 12;

QFont labelFont()
{
    QFont font = Label::fontFor(Label::Style::labelLarge);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor green(double opacity)
{
    QColor c = Theme::good();
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return c;
}
} // namespace

InviteChip::InviteChip(const QString &label, QWidget *parent, std::chrono::milliseconds period,
                       const MonotonicClock &clock)
    : QAbstractButton(parent)
    , m_state(period, clock)
{
    // The pulse starts paused; syncVisibility() lets it go once the chip is shown in an active
    // window.
    m_state.setVisible(false);
    setObjectName(QStringLiteral("invite_chip"));
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The halo is part of the widget, so the limit on the pill grows by it on both sides.
    setMaximumWidth(kMaxWidth + 2 * kHalo);
    connect(&m_state, &InviteChipState::valueChanged, this, [this](double v) {
        // Finer steps look the same on a soft glow; each step's shadow stays in the blur cache.
        const int step = int(std::lround(v * steps));
        if (step != m_paintedStep)
            update();
    });
}

void InviteChip::setLabel(const QString &label)
{
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    updateGeometry();
    update();
}

QSize InviteChip::sizeHint() const
{
    // Padding, icons and gaps take 28 + 36 + 16 = 80. A label 100 wide needs 188 with the slack,
    // and the halo makes the widget 212 by 64.
    const int content = 2 * kPadding + 2 * kIcon + 2 * kGap +
                        QFontMetrics(labelFont(), this).horizontalAdvance(text()) + kSlack;
    return {std::min(kMaxWidth, content) + 2 * kHalo, kHeight + 2 * kHalo};
}

QSize InviteChip::minimumSizeHint() const
{
    // Leaves 40 pixels for the label, which is elided when it needs more; the total is 144.
    return {2 * kPadding + 2 * kIcon + 2 * kGap + 40 + 2 * kHalo, kHeight + 2 * kHalo};
}

void InviteChip::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const int step = int(std::lround(m_state.value() * steps));
    // Recorded here rather than when the update is requested, so it names what is on screen even
    // if the repaint came from elsewhere, such as a focus change.
    m_paintedStep = step;
    // The look is taken from the rounded step, not the raw value, which limits the shadows to a
    // small set that the blur cache can serve again.
    const InviteChipState::Look look = InviteChipState::lookAt(double(step) / steps);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF pill = QRectF(rect()).adjusted(kHalo, kHalo, -kHalo, -kHalo);
    const qreal radius = pill.height() / 2;

    // At rest the shadow's opacity is zero and there is nothing to blur.
    if (look.shadowOpacity > 0) {
        const QRectF spread = pill.adjusted(-look.shadowSpread, -look.shadowSpread,
                                            look.shadowSpread, look.shadowSpread);
        // A blur radius is about twice the Gaussian's sigma.
        BlurCache::shared()
            .roundedRect(spread.topLeft(), spread.size(), radius + look.shadowSpread,
                         look.shadowBlur / 2, green(look.shadowOpacity), devicePixelRatioF())
            .draw(p);
    }
    // The order matters: the ground covers the shadow's middle, so the translucent tint blends
    // with the theme's background, and the icons and label come last at full opacity.
    const Layers &parts = layers();
    p.drawImage(parts.topLeft, parts.ground);
    p.setOpacity(std::clamp(look.fillOpacity, 0.0, 1.0));
    p.drawImage(parts.topLeft, parts.tint);
    p.setOpacity(1);
    if (isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(pill, radius, radius);
        p.fillPath(shape, theme.pressedTint);
    }
    p.setOpacity(std::clamp(look.borderOpacity, 0.0, 1.0));
    p.drawImage(parts.topLeft, parts.border);
    p.setOpacity(1);
    p.drawImage(parts.topLeft, parts.content);
}

// Returns the cached images, redrawing all four when anything in the look differs from what they
// were drawn for. Whatever a new drawing step reads, such as another theme colour, must also join
// Look, or the chip keeps showing stale images after it changes.
const InviteChip::Layers &InviteChip::layers()
{
    const Theme &theme = Theme::current();
    const qreal dpr = devicePixelRatioF();
    const QColor good = Theme::good();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const Layers::Look look{
        .size = size(),
        .dpr = dpr,
        .background = theme.background.rgba(),
        .onSurface = theme.colors.onSurface.rgba(),
        .good = good.rgba(),
        .rtl = rtl,
        .focus = hasFocus(),
        .label = text(),
    };
    Layers &l = m_layers;
    if (l.drawnFor == look)
        return l;
    l.drawnFor = look;

    const QRectF pill = QRectF(rect()).adjusted(kHalo, kHalo, -kHalo, -kHalo);
    const qreal radius = pill.height() / 2;
    // Room for the border's pen, which straddles the outline.
    const QRect bounds = pill.toAlignedRect().adjusted(-2, -2, 2, 2);
    l.topLeft = bounds.topLeft();
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    // Allocates an image in device pixels and lets the painting code use widget coordinates:
    // bounds of 100 by 44 at a ratio of 2 give 200 by 88 pixels, and the translation puts the
    // bounds' corner at the image's origin.
    auto draw = [&](QImage &image, const std::function<void(QPainter &)> &paint) {
        image = QImage((QSizeF(bounds.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-bounds.topLeft());
        paint(p);
    };
    draw(l.ground, [&](QPainter &p) { p.fillPath(shape, theme.background); });
    draw(l.tint, [&](QPainter &p) { p.fillPath(shape, good); });
    draw(l.border, [&](QPainter &p) {
        // Focus is shown by the thicker outline. Half of the pen lies outside the path, at most 1
        // pixel, which the margin around the pill holds.
        p.setPen(QPen(good, look.focus ? 2 : 1.2));
        p.drawPath(shape);
    });
    draw(l.content, [&](QPainter &p) {
        // Gift, label, QR code, in the reading direction; the label keeps its ellipsis.
        const int y = int(pill.center().y()) - kIcon / 2;
        const int left = int(pill.left()) + kPadding;
        const int right = int(pill.right()) - kPadding - kIcon;
        p.drawPixmap(rtl ? right : left, y,
                     Icons::pixmap(QStringLiteral("gift"), good, kIcon, dpr));
        p.drawPixmap(rtl ? left : right, y,
                     Icons::pixmap(QStringLiteral("qr_code"), good, kIcon, dpr));
        // Both icons are equally wide, so the label's place is the same in either direction. For a
        // pill from 12 to 212, left is 26 and right 180, so the label starts at 52 and gets 120.
        const int textLeft = left + kIcon + kGap;
        const int textWidth = std::max(0, right - kGap - textLeft);
        const QFont font = labelFont();
        p.setFont(font);
        p.setPen(theme.colors.onSurface);
        // This painter draws on an image, so the widget's direction has to be handed to it.
        p.setLayoutDirection(layoutDirection());
        p.drawText(QRect(textLeft, int(pill.top()), textWidth, int(pill.height())), Qt::AlignCenter,
                   QFontMetrics(font, this).elidedText(text(), Qt::ElideRight, textWidth));
    });
    return l;
}

void InviteChip::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    m_shown = true;
    syncVisibility();
}

void InviteChip::hideEvent(QHideEvent *event)
{
    // Also sent, spontaneously, when the window is minimised or no longer exposed.
    QAbstractButton::hideEvent(event);
    m_shown = false;
    syncVisibility();
}

bool InviteChip::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    // The window's activation reaches its children as these two events.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        syncVisibility();
    return handled;
}

void InviteChip::syncVisibility()
{
    // Both conditions are needed: a chip that is shown in an inactive window stays still. Repeated
    // calls with the same outcome are ignored by the state.
    m_state.setVisible(m_shown && isActiveWindow());
}
