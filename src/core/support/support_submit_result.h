#pragma once

#include <optional>

#include <QtGlobal>

// Whether the control plane accepted a new ticket, and its number when it said one.
struct SupportSubmitResult
{
    bool ok = false;
    std::optional<qint64> number;

    bool operator==(const SupportSubmitResult &) const = default;
};
