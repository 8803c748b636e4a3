#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <optional>

// The lenient value readers of the support records.
namespace SupportFields {

// An integer as is, another number truncated towards zero, a text parsed as a decimal integer
// (0 when it does not parse), anything else 0. Numbers beyond the 64-bit range give its nearest
// end.
qint64 asInt(const nlohmann::ordered_json *value);
// A non-empty text parsed as ISO-8601, keeping its zone; anything else no date.
std::optional<QDateTime> asDate(const nlohmann::ordered_json *value);
// The member, or nullptr when absent.
const nlohmann::ordered_json *member(const nlohmann::ordered_json &object, const char *key);

} // namespace SupportFields
