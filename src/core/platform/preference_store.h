#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The key-value preference store: strings, booleans, integers and string lists under plain keys.
// Each write stands on its own and reports whether it reached the store.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    // The stored value as written, or an invalid QVariant when the key is absent.
    virtual QVariant value(const QString &key) const = 0;
    [[nodiscard]] virtual bool setValue(const QString &key, const QVariant &value) = 0;
    [[nodiscard]] virtual bool remove(const QString &key) = 0;

    bool contains(const QString &key) const { return value(key).isValid(); }

    // For holders whose setters let a failed write reach the caller: throw instead of a flag.
    void setValueOrThrow(const QString &key, const QVariant &value);
    void removeOrThrow(const QString &key);

    // Typed reads: nothing when the key is absent or holds another type.
    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;

    [[nodiscard]] bool setString(const QString &key, const QString &v) { return setValue(key, v); }
    [[nodiscard]] bool setBool(const QString &key, bool v) { return setValue(key, v); }
    [[nodiscard]] bool setInt(const QString &key, qint64 v) { return setValue(key, v); }
    [[nodiscard]] bool setStringList(const QString &key, const QStringList &v)
    {
        return setValue(key, v);
    }
};
