/*
 * Turns one finished speed test into a JSON object and back. Writing stores the time stamp as
 * local time text, and the figures are left to SpeedTestSample in both directions.
 */
#include "speedtest/speed_test_result.h"

#include "util/record_fields.h"
#include "util/record_format_error.h"

namespace {
constexpr const char *kRecord = "SpeedTestResult";
} // namespace

nlohmann::ordered_json SpeedTestResult::toJson() const
{
    // QDateTime keeps milliseconds only, so the microsecond digits are always zero and left out.
    const QString stamp =
        timestamp.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return {{"timestamp", stamp.toStdString()},
            {"server_label", serverLabel.toStdString()},
            {"server_address", serverAddress.toStdString()},
            {"sample", sample.toJson()}};
}

SpeedTestResult SpeedTestResult::fromJson(const nlohmann::ordered_json &object,
                                          const QDateTime &readAt)
{
    RecordFields::requireObject(object, kRecord);
    SpeedTestResult r;
    r.timestamp = readAt;
    if (const auto stamp = RecordFields::text(object, kRecord, "timestamp")) {
        const QDateTime parsed = QDateTime::fromString(*stamp, Qt::ISODateWithMs);
        // A stamp that is present but does not parse leaves `readAt` in place, the same as a
        // missing one.
        if (parsed.isValid())
            r.timestamp = parsed.toLocalTime();
    }
    r.serverLabel = RecordFields::text(object, kRecord, "server_label").value_or(QString());
    r.serverAddress = RecordFields::text(object, kRecord, "server_address").value_or(QString());
    const auto sample = object.find("sample");
    // A missing or null sample is read as an empty object, so the figures come out as 0 instead of
    // the whole result being refused.
    r.sample = SpeedTestSample::fromJson(
        sample == object.end() || sample->is_null() ? nlohmann::ordered_json::object() : *sample);
    return r;
}
