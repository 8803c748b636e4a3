#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The figures of one speed test. A failed test has every figure 0 and its error set.
struct SpeedTestSample
{
    double downloadMbps = 0;
    double downloadPeakMbps = 0;
    double uploadMbps = 0;
    double uploadPeakMbps = 0;
    double latencyMs = 0;
    double jitterMs = 0;
    std::optional<QString> error;

    static SpeedTestSample failure(const QString &error);

    // Every figure as a floating-point number; "error" only when set.
    nlohmann::ordered_json toJson() const;
    // Raises RecordFormatError for a figure that is no number or an error that is no text.
    static SpeedTestSample fromJson(const nlohmann::ordered_json &object);

    bool operator==(const SpeedTestSample &) const = default;
};
