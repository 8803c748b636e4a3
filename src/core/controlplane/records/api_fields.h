#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include "util/record_fields.h"

#include <QList>

#include <optional>

// Readers for the members of control-plane answers, beside the shared ones of RecordFields.
// "Optional" readers give std::nullopt for an absent or null member; every reader raises
// RecordFormatError, naming `record` and `key`, for a member of another type.
namespace ApiFields {

using RecordFields::flag;
using RecordFields::fromJsonText;
using RecordFields::integer;
using RecordFields::requireObject;
using RecordFields::text;

using Json = nlohmann::ordered_json;

// The body as one JSON object (strict UTF-8); anything else raises RecordFormatError.
Json parseObject(const QByteArray &body, const char *record);

QString requiredText(const Json &object, const char *record, const char *key);
// Any JSON number, truncated toward zero.
std::optional<qint64> number(const Json &object, const char *record, const char *key);
qint64 requiredNumber(const Json &object, const char *record, const char *key);
std::optional<double> real(const Json &object, const char *record, const char *key);

// Strict date-time text: text that does not parse raises.
QDateTime requiredDateTime(const Json &object, const char *record, const char *key);
std::optional<QDateTime> dateTime(const Json &object, const char *record, const char *key);
// Like dateTime, but "" counts as absent.
std::optional<QDateTime> nonEmptyDateTime(const Json &object, const char *record, const char *key);
// Text that does not parse gives std::nullopt instead of raising.
std::optional<QDateTime> lenientDateTime(const Json &object, const char *record, const char *key);

// The list under `key`: nullptr when absent or null.
const Json *list(const Json &object, const char *record, const char *key);

// ISO-8601 date and time, optional fraction, "Z" or a numeric offset; no offset is local time.
std::optional<QDateTime> parseDateTime(QStringView text);

// Decodes each element of a list (nullptr: empty) with `decode`. Every element must be a JSON
// object, unless `skipNonObjects` drops the others.
template<typename T, typename F>
QList<T> objects(const Json *list, const char *record, F decode, bool skipNonObjects = false)
{
    QList<T> result;
    if (!list)
        return result;
    for (const Json &element : *list) {
        if (!element.is_object()) {
            if (skipNonObjects)
                continue;
            requireObject(element, record);
        }
        result.append(decode(element));
    }
    return result;
}

std::string toJsonText(const QString &text);

} // namespace ApiFields
