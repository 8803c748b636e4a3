#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

// What a redeemed promo code gave.
struct PromoRedemption
{
    qint64 benefitDays = 0;

    static PromoRedemption fromJson(const nlohmann::ordered_json &object);
};
