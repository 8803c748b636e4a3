/*
 * Paints a pill-shaped button by hand: outline, globe, region text and a trailing change text.
 * setRegion stores the two strings and triggers a new layout and repaint, while regionLabel only
 * composes text and touches no widget. sizeHint and paintEvent share the fonts, paddings and gaps,
 * so a change to the painted layout has to be matched in the size calculation or the region is
 * elided too early.
 */
#include "screens/connect/location_chip.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "tunnel/tunnel_config.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kMaxWidth = 360;
constexpr int kHeight = 44;
constexpr int kPadding = 16;
constexpr int kIcon = 18;
constexpr int kGap = 10;
// Measured and painted text can differ by a pixel or two (hinting, fallback fonts).
constexpr int kSlack = 8;

QFont regionFont()
{
    QFont font = Label::fontFor(Label::Style::bodyMedium);
    font.setWeight(QFont::Medium);
    return font;
}

QFont changeFont()
{
    QFont font = Label::fontFor(Label::Style::labelSmall);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

LocationChip::LocationChip(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("location_chip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
}

void LocationChip::setRegion(const QString &region, const QString &change)
{
    // Repeating the same strings costs neither a layout pass nor a repaint.
    if (region == m_region && change == m_change)
        return;
    m_region = region;
    m_change = change;
    setText(region);
    setAccessibleName(region + u' ' + change);
    // Holds the full region, since the painted one may be elided.
    setToolTip(region);
    updateGeometry();
    update();
}

QString LocationChip::regionLabel(const std::optional<TunnelConfig> &selected,
                                  const std::optional<LocationPath> &path,
                                  const AppLocalizations &texts)
{
    if (!selected)
        return texts.cnChooseLocation();
    QString place;
    // A city counts only together with a country code. Code "de" and city "Berlin" give "DE ·
    // Berlin", an empty city name gives "DE", and an empty code falls through to the SNI.
    if (path && !path->country.code.isEmpty()) {
        place = path->country.code.toUpper();
        if (!path->city.name.isEmpty())
            place += QStringLiteral(" · ") + path->city.name;
    } else {
        place = selected->sni();
    }
    return texts.auto_() + QStringLiteral(" · ") + place;
}

QSize LocationChip::sizeHint() const
{
    // Fixed parts take 2·16 + 18 + 2·10 = 70 pixels. Texts of 100 pixels in total add 108 with the
    // slack, giving 178; from 290 upwards the cap of 360 applies.
    const int text = QFontMetrics(regionFont(), this).horizontalAdvance(m_region) +
                     QFontMetrics(changeFont(), this).horizontalAdvance(m_change) + kSlack;
    return {std::min(kMaxWidth, 2 * kPadding + kIcon + 2 * kGap + text), kHeight};
}

QSize LocationChip::minimumSizeHint() const
{
    return {2 * kPadding + kIcon + 2 * kGap + 60, kHeight};
}

void LocationChip::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that a one-pixel outline centred on the path fills whole pixels and
    // is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(shape,
               isDown() ? theme.pressedTint : (underMouse() ? theme.hoverTint : Qt::transparent));
    QColor border = Theme::good();
    border.setAlphaF(0.6);
    p.setPen(QPen(border, hasFocus() ? 2 : 1));
    p.drawPath(shape);

    // Globe, region, "change ›", laid out in the reading direction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFontMetrics changeMetrics(changeFont(), this);
    const int changeWidth = changeMetrics.horizontalAdvance(m_change);
    const int w = width();
    // Turns an offset from the leading edge into a left coordinate. In a chip 300 wide the globe
    // (x 16, width 18) sits at 16, or at 300 - 16 - 18 = 266 when mirrored.
    auto along = [&](int x, int width) {
        return rtl ? w - x - width : x;
    };
    const QPixmap globe =
        Icons::pixmap(QStringLiteral("globe"), theme.muted(), kIcon, devicePixelRatioF());
    p.drawPixmap(along(kPadding, kIcon), (height() - kIcon) / 2, globe);
    const int regionX = kPadding + kIcon + kGap;
    // The change text keeps its full width and the region gets the rest: 300 wide with a change
    // text of 60 leaves 300 - 44 - 10 - 60 - 16 = 170. The floor of 0 covers a chip too narrow for
    // both.
    const int regionWidth = std::max(0, w - regionX - kGap - changeWidth - kPadding);
    p.setFont(regionFont());
    p.setPen(theme.colors.onSurface);
    const QString shown =
        QFontMetrics(regionFont(), this).elidedText(m_region, Qt::ElideRight, regionWidth);
    p.drawText(QRect(along(regionX, regionWidth), 0, regionWidth, height()),
               Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    p.setFont(changeFont());
    p.setPen(Theme::good());
    p.drawText(QRect(along(w - kPadding - changeWidth, changeWidth), 0, changeWidth, height()),
               Qt::AlignVCenter | Qt::AlignHCenter, m_change);
}
