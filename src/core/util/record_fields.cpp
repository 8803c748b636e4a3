/*
 * Reads typed members out of JSON objects under one rule: a missing or null member yields no
 * value, and one of the wrong type throws an error naming the record and the key. Each reader
 * finds its member first and checks the type before converting. Callers run requireObject
 * beforehand, because a lookup in a value that is not an object finds nothing and would make every
 * member seem absent.
 */
#include "util/record_fields.h"

#include "util/record_format_error.h"

#include <limits>

namespace RecordFields {
namespace {

// The result points into object, so it is valid only while that object lives unchanged.
const nlohmann::ordered_json *member(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const char *record, const char *key, const char *expected)
{
    throw RecordFormatError(
        QStringLiteral("%1: \"%2\" must be %3")
            .arg(QString::fromUtf8(record), QString::fromUtf8(key), QString::fromUtf8(expected)));
}

} // namespace

QString fromJsonText(const nlohmann::ordered_json &value)
{
    // get_ref throws the library's own error for anything but a string, so callers check the type
    // first.
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::optional<QString> text(const nlohmann::ordered_json &object, const char *record,
                            const char *key)
{
    const auto *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(record, key, "a string");
    return fromJsonText(*value);
}

std::optional<bool> flag(const nlohmann::ordered_json &object, const char *record, const char *key)
{
    const auto *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(record, key, "a boolean");
    return value->get<bool>();
}

std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *record,
                              const char *key)
{
    const auto *value = member(object, key);
    if (!value)
        return std::nullopt;
    // The parser stores non-negative integers as unsigned, so ordinary counts take this branch.
    // Values above 9223372036854775807 do not fit qint64 and are refused before the cast.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            wrongType(record, key, "an integer in range");
        return static_cast<qint64>(n);
    }
    // A float is refused even when it is whole: 3.0 throws here, while wholeNumber accepts it.
    if (!value->is_number_integer())
        wrongType(record, key, "an integer");
    return value->get<qint64>();
}

std::optional<qint64> wholeNumber(const nlohmann::ordered_json &object, const char *record,
                                  const char *key)
{
    const auto *value = member(object, key);
    if (!value || !value->is_number_float())
        return integer(object, record, key);
    const double n = value->get<double>();
    // Casting a double outside the qint64 range is undefined, so values near or past its ends,
    // about 9.22e18 either way, are clamped first. The final cast drops the fraction: 2.9 gives 2
    // and -2.9 gives -2.
    if (n >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (n <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(n);
}

std::optional<QStringList> textList(const nlohmann::ordered_json &object, const char *record,
                                    const char *key)
{
    const auto *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        wrongType(record, key, "a list of strings");
    QStringList list;
    list.reserve(static_cast<qsizetype>(value->size()));
    for (const auto &element : *value) {
        // One bad element fails the whole list, so no partial list is returned; an empty array
        // gives an empty list, distinct from an absent one.
        if (!element.is_string())
            wrongType(record, key, "a list of strings");
        list.append(fromJsonText(element));
    }
    return list;
}

void requireObject(const nlohmann::ordered_json &value, const char *record)
{
    if (!value.is_object())
        throw RecordFormatError(
            QStringLiteral("%1: expected a JSON object").arg(QString::fromUtf8(record)));
}

nlohmann::ordered_json toJsonArray(const QStringList &list)
{
    auto array = nlohmann::ordered_json::array();
    for (const auto &entry : list)
        array.push_back(entry.toStdString());
    return array;
}

} // namespace RecordFields
