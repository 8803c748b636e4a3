#include "support/support_fields.h"

#include <QString>

#include <cmath>

namespace SupportFields {

qint64 asInt(const nlohmann::ordered_json *value)
{
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = std::trunc(value->get<double>());
        return std::isfinite(d) ? qint64(d) : 0;
    }
    if (value->is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(value->get<std::string>()).toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

std::optional<QDateTime> asDate(const nlohmann::ordered_json *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

const nlohmann::ordered_json *member(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace SupportFields
