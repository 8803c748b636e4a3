#include "screens/connect/invite_chip.h"

#include "theme/theme.h"
#include "widgets/blur_cache.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
// The pulse is painted in this many steps per leg; finer steps look the same on a soft glow, and
// the shadow sprites of every step stay in the blur cache.
constexpr int kSteps = 32;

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

InviteChip::InviteChip(const QString &label, QWidget *parent, std::chrono::milliseconds period)
    : QAbstractButton(parent)
    , m_state(period)
{
    setObjectName(QStringLiteral("invite_chip"));
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth + 2 * kHalo);
    connect(&m_state, &InviteChipState::valueChanged, this, [this](double v) {
        const int step = int(std::lround(v * kSteps));
        if (step != m_paintedStep)
            update();
    });
}

QSize InviteChip::sizeHint() const
{
    const int content = 2 * kPadding + 2 * kIcon + 2 * kGap +
                        QFontMetrics(labelFont(), this).horizontalAdvance(text()) + kSlack;
    return {std::min(kMaxWidth, content) + 2 * kHalo, kHeight + 2 * kHalo};
}

QSize InviteChip::minimumSizeHint() const
{
    return {2 * kPadding + 2 * kIcon + 2 * kGap + 40 + 2 * kHalo, kHeight + 2 * kHalo};
}

void InviteChip::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const int step = int(std::lround(m_state.value() * kSteps));
    m_paintedStep = step;
    const InviteChipState::Look look = InviteChipState::lookAt(double(step) / kSteps);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF pill = QRectF(rect()).adjusted(kHalo, kHalo, -kHalo, -kHalo);
    const qreal radius = pill.height() / 2;

    if (look.shadowOpacity > 0) {
        const QRectF spread = pill.adjusted(-look.shadowSpread, -look.shadowSpread,
                                            look.shadowSpread, look.shadowSpread);
        // A blur radius is about twice the Gaussian's sigma.
        BlurCache::shared()
            .roundedRect(spread.topLeft(), spread.size(), radius + look.shadowSpread,
                         look.shadowBlur / 2, green(look.shadowOpacity), devicePixelRatioF())
            .draw(p);
    }
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    p.fillPath(shape, theme.background);
    p.fillPath(shape, green(look.fillOpacity));
    if (isDown())
        p.fillPath(shape, theme.pressedTint);
    p.setPen(QPen(green(look.borderOpacity), hasFocus() ? 2 : 1.2));
    p.drawPath(shape);

    // Gift, label, QR code, in the reading direction; the label keeps its ellipsis.
    const qreal dpr = devicePixelRatioF();
    const QColor iconColour = Theme::good();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int y = int(pill.center().y()) - kIcon / 2;
    const int left = int(pill.left()) + kPadding;
    const int right = int(pill.right()) - kPadding - kIcon;
    p.drawPixmap(rtl ? right : left, y,
                 Icons::pixmap(QStringLiteral("gift"), iconColour, kIcon, dpr));
    p.drawPixmap(rtl ? left : right, y,
                 Icons::pixmap(QStringLiteral("qr_code"), iconColour, kIcon, dpr));
    const int textLeft = left + kIcon + kGap;
    const int textWidth = std::max(0, right - kGap - textLeft);
    p.setFont(labelFont());
    p.setPen(theme.colors.onSurface);
    const QString shown =
        QFontMetrics(labelFont(), this).elidedText(text(), Qt::ElideRight, textWidth);
    p.drawText(QRect(textLeft, int(pill.top()), textWidth, int(pill.height())), Qt::AlignCenter,
               shown);
}
