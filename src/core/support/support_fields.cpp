#include "support/support_fields.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>

namespace SupportFields {

qint64 asInt(const nlohmann::ordered_json *value)
{
    if (!value)
        return 0;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        return n > std::uint64_t(most) ? most : qint64(n);
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        // Outside the range a cast would be undefined: the nearest end instead.
        const double d = std::trunc(value->get<double>());
        if (!std::isfinite(d))
            return 0;
        if (d >= 9223372036854775808.0) // 2^63, the first value above the range
            return most;
        if (d < -9223372036854775808.0)
            return least;
        return qint64(d);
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
