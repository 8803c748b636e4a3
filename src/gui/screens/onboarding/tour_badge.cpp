/*
 * Paints a rounded tint behind a small bold label, mixing the tint from the current theme at each
 * paint.
 */
#include "screens/onboarding/tour_badge.h"

#include "theme/theme.h"

#include <QPainter>

namespace {
constexpr qreal kTint = 0.16;
} // namespace

TourBadge::TourBadge(QWidget *parent)
    : Label(QString(), Style::labelSmall, Tone::primary, parent)
{
    setObjectName(QStringLiteral("tour_new_badge"));
    setContentsMargins(8, 2, 8, 2);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void TourBadge::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the label paints, because a widget takes one
        // active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Theme::current().colors.primary, kTint));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    Label::paintEvent(event);
}
