#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

// The discount an invite code would give.
struct ReferralPreview
{
    qint64 discountBps = 0; // basis points
    double discountPct = 0; // percent

    static ReferralPreview fromJson(const nlohmann::ordered_json &object);
};
