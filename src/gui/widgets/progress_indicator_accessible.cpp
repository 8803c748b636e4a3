/*
 * Reports known progress as a rounded percentage and leaves all other texts to the base class.
 */
#include "widgets/progress_indicator_accessible.h"

#include "widgets/progress_indicator.h"

#include <QLocale>

ProgressIndicatorAccessible::ProgressIndicatorAccessible(ProgressIndicator *indicator)
    : QAccessibleWidget(indicator, QAccessible::ProgressBar)
{
}

QString ProgressIndicatorAccessible::text(QAccessible::Text t) const
{
    const auto *indicator = static_cast<const ProgressIndicator *>(widget());
    // Tests whether a value is present, so 0 still reads as 0%.
    if (t == QAccessible::Value && indicator->value())
        return QLocale().toString(qRound(*indicator->value() * 100)) + u'%';
    return QAccessibleWidget::text(t);
}
