/*
 * Turns the core's JSON answer into a result, starting from the defaults and overwriting only what
 * the answer supplies.
 */
#include "tunnel/connection_test_result.h"

#include "util/record_fields.h"
#include "util/record_format_error.h"

#include <limits>

namespace {
constexpr char record[] = "ConnectionTestResult";
}

ConnectionTestResult ConnectionTestResult::fromJson(const nlohmann::ordered_json &map)
{
    RecordFields::requireObject(map, record);
    ConnectionTestResult result;
    if (const auto latency = RecordFields::integer(map, record, "latency_ms")) {
        // Checked before the cast, so 3000000000 raises an error instead of being narrowed to a
        // wrong latency.
        if (*latency < std::numeric_limits<int>::min() ||
            *latency > std::numeric_limits<int>::max())
            throw RecordFormatError(
                QStringLiteral("ConnectionTestResult: \"latency_ms\" is out of range"));
        result.latencyMs = static_cast<int>(*latency);
    }
    // Text is taken as it is and other values as their JSON, so 5 becomes "5"; null leaves error
    // unset.
    if (const auto it = map.find("error"); it != map.end() && !it->is_null())
        result.error =
            it->is_string() ? RecordFields::fromJsonText(*it) : QString::fromStdString(it->dump());
    return result;
}
