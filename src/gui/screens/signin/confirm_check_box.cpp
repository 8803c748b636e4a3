/*
 * Measures and paints a check box whose text wraps to the widget's width. textRect() is the shared
 * measure: heightForWidth() takes the row's height from it and paintEvent() draws the text in it,
 * so a change to one must suit the other. Box and text swap sides in a right-to-left layout.
 */
#include "screens/signin/confirm_check_box.h"

#include "theme/theme.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBox = 20;
constexpr int kGap = 12;
} // namespace

ConfirmCheckBox::ConfirmCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setFont(Label::fontFor(Label::Style::bodyMedium));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect ConfirmCheckBox::textRect(int width) const
{
    // At width 240 the text gets 208, starting at x 32 when read left to right. The floor of 40
    // keeps a wrapping width even in a very narrow row.
    const int textWidth = qMax(40, width - kBox - kGap);
    const QRect bounds =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text());
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : kBox + kGap;
    return {x, 0, textWidth, qMax(bounds.height(), kBox)};
}

int ConfirmCheckBox::heightForWidth(int width) const
{
    // The 4 is two pixels above and two below; paintEvent() moves the text down by the same two.
    return textRect(width).height() + 4;
}

QSize ConfirmCheckBox::sizeHint() const
{
    // The text wraps, so the row asks only for a column's width.
    const int width = qMin(kBox + kGap + fontMetrics().horizontalAdvance(text()), 240);
    return {width, heightForWidth(width)};
}

QSize ConfirmCheckBox::minimumSizeHint() const
{
    return {kBox + kGap + 40, kBox};
}

bool ConfirmCheckBox::hitButton(const QPoint &pos) const
{
    // The whole widget toggles, wrapped lines included, as the style's own hit area does not know
    // this layout.
    return rect().contains(pos);
}

void ConfirmCheckBox::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect text = textRect(width()).translated(0, 2);
    const int lineHeight = fontMetrics().height();
    // Centres the box on the first line of text, not on the whole block: a line height of 24 puts
    // its top at 4.
    const QRectF box(rtl ? width() - kBox : 0, 2 + (lineHeight - kBox) / 2.0, kBox, kBox);
    QPainterPath path;
    // The inset of 1 keeps the outline, drawn 2 wide and centred on the path, inside the box.
    path.addRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    const QColor accent = isEnabled() ? theme.colors.primary : theme.muted();
    if (isChecked()) {
        p.fillPath(path, accent);
        const QPixmap check =
            Icons::pixmap(QStringLiteral("check"), theme.colors.onPrimary, 16, devicePixelRatioF());
        p.drawPixmap(QPointF(box.x() + 2, box.y() + 2), check);
    } else {
        p.setPen(QPen(hasFocus() ? accent : theme.colors.outline, 2));
        p.drawPath(path);
    }
    p.setPen(isEnabled() ? theme.colors.onSurface : theme.muted());
    p.drawText(text, Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
               this->text());
}
