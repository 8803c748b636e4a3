/*
 * Picks the wording for an elapsed time by testing ever larger limits.
 */
#include "l10n/human_delta.h"

#include "l10n/app_localizations.h"

QString humanDelta(const AppLocalizations &texts, const QDateTime &now, const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const qint64 seconds = local.secsTo(now.toLocalTime());
    // Negative differences land here too. At the limits, 59 s is "just now", 3599 s is 59 minutes
    // and 86399 s is 23 hours.
    if (seconds < 60)
        return texts.justNow();
    if (seconds < 3600)
        return texts.minutesAgo(static_cast<int>(seconds / 60));
    if (seconds < 86400)
        return texts.hoursAgo(static_cast<int>(seconds / 3600));
    const qint64 days = seconds / 86400;
    if (days >= 30)
        return local.date().toString(QStringLiteral("yyyy-MM-dd"));
    return texts.daysAgo(static_cast<int>(days));
}
