/*
 * Draws an unfilled rounded border around whatever the widget contains.
 */
#include "screens/onboarding/wizard_summary_box.h"

#include "theme/theme.h"

#include <QPainter>

WizardSummaryBox::WizardSummaryBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wizard_summary_box"));
}

void WizardSummaryBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::current().colors.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel of inset centres the one-pixel pen inside the widget; on the bare edge, half of
    // it would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
