#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Whether a new account received a trial.
struct TrialVerdict
{
    bool granted = false;
    QString reason;

    static TrialVerdict fromJson(const nlohmann::ordered_json &object);
};
