#pragma once

#include <QString>

// How one configuration refresh ended.
enum class RefreshOutcome
{
    updated,
    noPlan,
    empty,
    signedOut,
    authExpired,
    failed,
};

// The outcome's name as declared, e.g. "noPlan".
QString refreshOutcomeName(RefreshOutcome outcome);
