/*
 * Builds typed reads and throwing writes on the virtual value(), setValue() and remove(),
 * comparing the stored type instead of converting, so the string "1" is neither an integer nor a
 * boolean.
 */
#include "platform/preference_store.h"

#include <stdexcept>

std::optional<QString> PreferenceStore::string(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> PreferenceStore::boolean(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> PreferenceStore::integer(const QString &key) const
{
    const QVariant v = value(key);
    // A double is refused even when it is whole, such as 3.0.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> PreferenceStore::stringList(const QString &key) const
{
    const QVariant v = value(key);
    // A list set during this run comes back as a QStringList, but one loaded from JSON as a
    // QVariantList, so both are accepted. One item that is not a string rejects the whole list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant &item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

void PreferenceStore::setValueOrThrow(const QString &key, const QVariant &value)
{
    // A throw need not mean the change is gone: SettingsPreferenceStore keeps it in memory and
    // writes it again later.
    if (!setValue(key, value))
        throw std::runtime_error("could not store " + key.toStdString());
}

void PreferenceStore::removeOrThrow(const QString &key)
{
    if (!remove(key))
        throw std::runtime_error("could not remove " + key.toStdString());
}
