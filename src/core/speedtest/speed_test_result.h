#pragma once

#include "speedtest/speed_test_sample.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

// One speed test: when it ended, which server it measured and its figures.
struct SpeedTestResult
{
    QDateTime timestamp; // local time
    QString serverLabel;
    QString serverAddress;
    SpeedTestSample sample;

    nlohmann::ordered_json toJson() const;
    // A missing or unreadable time stamp reads as `readAt`; a member of the wrong kind raises
    // RecordFormatError.
    static SpeedTestResult fromJson(const nlohmann::ordered_json &object, const QDateTime &readAt);

    bool operator==(const SpeedTestResult &) const = default;
};
