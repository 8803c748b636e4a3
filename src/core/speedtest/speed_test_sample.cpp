/*
 * Maps a speed test's six figures and its optional error to a flat JSON object and back. Reading
 * goes through figure() for the numbers, which tells a missing value from a wrong one.
 */
#include "speedtest/speed_test_sample.h"

#include "util/record_fields.h"
#include "util/record_format_error.h"

namespace {

constexpr const char *kRecord = "SpeedTestSample";

// A missing key reads as 0. A value that is present but not numeric, null included, throws and
// names its place, for example "SpeedTestSample.jitter_ms is not a number".
double figure(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return 0;
    if (!it->is_number())
        throw RecordFormatError(QStringLiteral("%1.%2 is not a number")
                                    .arg(QLatin1String(kRecord), QLatin1String(key)));
    return it->get<double>();
}

} // namespace

// The figures stay at their default 0, which puts a failed test behind those with a measured
// download rate in the leaderboard.
SpeedTestSample SpeedTestSample::failure(const QString &error)
{
    SpeedTestSample sample;
    sample.error = error;
    return sample;
}

nlohmann::ordered_json SpeedTestSample::toJson() const
{
    nlohmann::ordered_json out{
        {"download_mbps", downloadMbps}, {"download_peak_mbps", downloadPeakMbps},
        {"upload_mbps", uploadMbps},     {"upload_peak_mbps", uploadPeakMbps},
        {"latency_ms", latencyMs},       {"jitter_ms", jitterMs}};
    if (error)
        out["error"] = error->toStdString();
    return out;
}

SpeedTestSample SpeedTestSample::fromJson(const nlohmann::ordered_json &object)
{
    RecordFields::requireObject(object, kRecord);
    SpeedTestSample s;
    s.downloadMbps = figure(object, "download_mbps");
    s.downloadPeakMbps = figure(object, "download_peak_mbps");
    s.uploadMbps = figure(object, "upload_mbps");
    s.uploadPeakMbps = figure(object, "upload_peak_mbps");
    s.latencyMs = figure(object, "latency_ms");
    s.jitterMs = figure(object, "jitter_ms");
    s.error = RecordFields::text(object, kRecord, "error");
    return s;
}
