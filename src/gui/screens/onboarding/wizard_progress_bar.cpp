/*
 * Draws a horizontal bar whose filled part follows a clamped value, and repaints only when that
 * value really changes.
 */
#include "screens/onboarding/wizard_progress_bar.h"

#include "theme/theme.h"

#include <QPainter>

#include <algorithm>

WizardProgressBar::WizardProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wizard_progress"));
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WizardProgressBar::setValue(qreal value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (qFuzzyCompare(value, m_value))
        return;
    m_value = value;
    update();
}

void WizardProgressBar::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.fillRect(rect(), theme.colors.outlineVariant);
    // Rounds to the nearest pixel: a width of 200 at 0.333 gives 67, drawn from x = 0, or from x =
    // 133 in a right-to-left layout.
    const int filled = int(width() * m_value + 0.5);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    painter.fillRect(QRect(rtl ? width() - filled : 0, 0, filled, height()), theme.colors.primary);
}
