/*
 * Turns a refresh outcome into its fixed text. The switch has no default, so a compiler can point
 * out an unhandled enumerator, and a value outside the list reads as "failed".
 */
#include "account/refresh_outcome.h"

QString refreshOutcomeName(RefreshOutcome outcome)
{
    switch (outcome) {
    case RefreshOutcome::updated:
        return QStringLiteral("updated");
    case RefreshOutcome::noPlan:
        return QStringLiteral("noPlan");
    case RefreshOutcome::empty:
        return QStringLiteral("empty");
    case RefreshOutcome::signedOut:
        return QStringLiteral("signedOut");
    case RefreshOutcome::authExpired:
        return QStringLiteral("authExpired");
    case RefreshOutcome::failed:
        break;
    }
    return QStringLiteral("failed");
}
