/*
 * Reads typed members out of JSON answers. parseObject() turns a body into an object; the readers
 * then fetch a member through member() or the shared text(), check its type and convert it, while
 * wrongType() raises the error. The required readers wrap the optional ones and turn a missing
 * result into an error. Date readers share parseDateTime() and differ in how they treat absent,
 * empty or unparsable text.
 */
#include "controlplane/records/api_fields.h"

#include "util/record_format_error.h"

#include <cmath>
#include <limits>

namespace ApiFields {
namespace {

[[noreturn]] void wrongType(const char *record, const char *key, const char *expected)
{
    throw RecordFormatError(
        QStringLiteral("%1: \"%2\" must be %3")
            .arg(QString::fromUtf8(record), QString::fromUtf8(key), QString::fromUtf8(expected)));
}

// The member, or nullptr when it is absent or null.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into `object`, so it is valid only while that object lives unchanged.
    return &*it;
}

std::optional<qint64> truncated(double value)
{
    // 2.9 becomes 2 and -2.9 becomes -2. NaN fails every comparison, so the negated test below
    // rejects it too.
    const double whole = std::trunc(value);
    // Outside this range the conversion would be undefined.
    if (!(whole >= -9.2e18 && whole <= 9.2e18))
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> integerOf(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // An unsigned value can exceed what qint64 holds: 9223372036854775808 is refused here,
        // where a plain cast would turn it negative.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(v);
    }
    return value.get<qint64>();
}

} // namespace

Json parseObject(const QByteArray &body, const char *record)
{
    // The last argument switches off the library's exceptions, so a bad body comes back as a
    // discarded value and is reported as RecordFormatError like other faults.
    Json value = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (value.is_discarded())
        throw RecordFormatError(QString::fromUtf8(record) + QStringLiteral(": body is not JSON"));
    requireObject(value, record);
    return value;
}

QString requiredText(const Json &object, const char *record, const char *key)
{
    const auto value = text(object, record, key);
    if (!value)
        wrongType(record, key, "a string");
    return *value;
}

std::optional<qint64> number(const Json &object, const char *record, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    // Integers do not pass through double, which is exact only up to 2^53; 9007199254740993 would
    // otherwise change its last digit.
    if (value->is_number_integer()) {
        const auto result = integerOf(*value);
        if (!result)
            wrongType(record, key, "a number in range");
        return result;
    }
    if (!value->is_number_float())
        wrongType(record, key, "a number");
    const auto result = truncated(value->get<double>());
    if (!result)
        wrongType(record, key, "a number in range");
    return result;
}

qint64 requiredNumber(const Json &object, const char *record, const char *key)
{
    const auto value = number(object, record, key);
    if (!value)
        wrongType(record, key, "a number");
    return *value;
}

std::optional<double> real(const Json &object, const char *record, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongType(record, key, "a number");
    return value->get<double>();
}

QDateTime requiredDateTime(const Json &object, const char *record, const char *key)
{
    const auto value = dateTime(object, record, key);
    if (!value)
        wrongType(record, key, "a date-time");
    return *value;
}

std::optional<QDateTime> dateTime(const Json &object, const char *record, const char *key)
{
    const auto raw = text(object, record, key);
    if (!raw)
        return std::nullopt;
    const auto parsed = parseDateTime(*raw);
    if (!parsed)
        wrongType(record, key, "a date-time");
    return parsed;
}

std::optional<QDateTime> nonEmptyDateTime(const Json &object, const char *record, const char *key)
{
    const auto raw = text(object, record, key);
    // Only truly empty text counts as absent; text of blanks alone goes on to dateTime() and
    // raises.
    if (!raw || raw->isEmpty())
        return std::nullopt;
    return dateTime(object, record, key);
}

std::optional<QDateTime> lenientDateTime(const Json &object, const char *record, const char *key)
{
    const auto raw = text(object, record, key);
    if (!raw)
        return std::nullopt;
    // Only unparsable text is forgiven; a member that is not a string still raises in text().
    return parseDateTime(*raw);
}

const Json *list(const Json &object, const char *record, const char *key)
{
    const Json *value = member(object, key);
    if (value && !value->is_array())
        wrongType(record, key, "a list");
    return value;
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    // A date written yyyy-MM-dd already takes 10 characters, so shorter text cannot hold one.
    if (trimmed.size() < 10)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::string toJsonText(const QString &text)
{
    return text.toStdString();
}

} // namespace ApiFields
