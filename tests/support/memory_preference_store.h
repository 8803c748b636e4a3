#pragma once

#include "platform/preference_store.h"

#include <QHash>
#include <QSet>

// In-memory preference store for tests; writes to keys in `failingKeys` report failure and
// leave the stored value unchanged.
class MemoryPreferenceStore final : public PreferenceStore
{
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    bool setValue(const QString &key, const QVariant &value) override
    {
        if (failAll || failingKeys.contains(key))
            return false;
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        if (failAll || failingKeys.contains(key))
            return false;
        m_values.remove(key);
        return true;
    }

    QStringList keys() const { return m_values.keys(); }
    void clear() { m_values.clear(); }

    QSet<QString> failingKeys;
    bool failAll = false;

private:
    QHash<QString, QVariant> m_values;
};
