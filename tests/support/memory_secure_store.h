#pragma once

#include "platform/secure_store.h"
#include "util/shared_outcome.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

// In-memory secure store for tests, with failures on demand and a record of every call.
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<SecretRead> read(QString key) override
    {
        calls.append(QStringLiteral("read ") + key);
        if (holdReads) {
            SharedOutcome<void> gate;
            m_heldReads.push_back(gate);
            co_await gate;
        }
        if (unreadable || failingKeys.contains(key))
            co_return SecretRead{std::nullopt, QStringLiteral("secure store unavailable")};
        if (!m_values.contains(key))
            co_return SecretRead{};
        co_return SecretRead{m_values.value(key), std::nullopt};
    }
    QCoro::Task<std::optional<QString>> write(QString key, QString value) override
    {
        calls.append(QStringLiteral("write ") + key);
        if (holdWrites) {
            SharedOutcome<void> gate;
            m_heldWrites.push_back(gate);
            co_await gate;
        }
        if (unwritable || failingKeys.contains(key))
            co_return QStringLiteral("secure store unavailable");
        m_values.insert(key, value);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> remove(QString key) override
    {
        calls.append(QStringLiteral("remove ") + key);
        if (unwritable || failingKeys.contains(key))
            co_return QStringLiteral("secure store unavailable");
        m_values.remove(key);
        co_return std::nullopt;
    }

    bool contains(const QString &key) const { return m_values.contains(key); }
    QString valueOf(const QString &key) const { return m_values.value(key); }
    void put(const QString &key, const QString &value) { m_values.insert(key, value); }

    // Lets every held write go on.
    void releaseWrites()
    {
        holdWrites = false;
        auto held = std::move(m_heldWrites);
        m_heldWrites.clear();
        for (auto &gate : held)
            gate.setValue();
    }
    // Lets every held read go on.
    void releaseReads()
    {
        holdReads = false;
        auto held = std::move(m_heldReads);
        m_heldReads.clear();
        for (auto &gate : held)
            gate.setValue();
    }
    int heldReads() const { return static_cast<int>(m_heldReads.size()); }
    int heldWrites() const { return static_cast<int>(m_heldWrites.size()); }

    bool unreadable = false;
    bool holdWrites = false; // writes wait until releaseWrites()
    bool holdReads = false;  // reads wait until releaseReads()
    bool unwritable = false;
    QSet<QString> failingKeys;
    QStringList calls;

private:
    QHash<QString, QString> m_values;
    std::vector<SharedOutcome<void>> m_heldWrites;
    std::vector<SharedOutcome<void>> m_heldReads;
};
