#pragma once

#include "account/refresh_outcome.h"

#include <QString>

#include <optional>

// The result of one configuration refresh.
struct RefreshReport
{
    RefreshOutcome outcome = RefreshOutcome::failed;
    // Servers in the configuration for `updated`, else 0.
    int nodes = 0;
    // Why it failed: "no config", "auth", "in flight", "rejected: <reason>" or an error's text.
    std::optional<QString> detail;

    static RefreshReport failed(QString why) { return {RefreshOutcome::failed, 0, std::move(why)}; }
    static RefreshReport of(RefreshOutcome outcome) { return {outcome, 0, std::nullopt}; }
};
