#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// Strict readers for one member of a JSON object. An absent or null member gives std::nullopt;
// a member of another type raises RecordFormatError naming `record` and `key`.
namespace RecordFields {

std::optional<QString> text(const nlohmann::ordered_json &object, const char *record,
                            const char *key);
std::optional<bool> flag(const nlohmann::ordered_json &object, const char *record, const char *key);
// Integers only: 5.0 and "5" are both wrong.
std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *record,
                              const char *key);
// Any number; a fraction is cut towards zero (and held inside the integer range).
std::optional<qint64> wholeNumber(const nlohmann::ordered_json &object, const char *record,
                                  const char *key);
std::optional<QStringList> textList(const nlohmann::ordered_json &object, const char *record,
                                    const char *key);

// Raises RecordFormatError unless `value` is a JSON object.
void requireObject(const nlohmann::ordered_json &value, const char *record);

QString fromJsonText(const nlohmann::ordered_json &value);
nlohmann::ordered_json toJsonArray(const QStringList &list);

} // namespace RecordFields
