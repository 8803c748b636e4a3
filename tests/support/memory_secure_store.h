#pragma once

#include "platform/secure_store.h"
#include "util/shared_outcome.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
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
        if (unreadable || failingKeys.contains(key) || unreadableKeys.contains(key))
            co_return SecretRead{std::nullopt, QStringLiteral("secure store unavailable")};
        if (!m_values.contains(key))
            co_return SecretRead{};
        co_return SecretRead{m_values.value(key), std::nullopt};
    }
    QCoro::Task<std::optional<QString>> write(QString key, QString value) override
    {
        calls.append(QStringLiteral("write ") + key);
        if (holdWrites || (holdWrite && holdWrite(key))) {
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
    QStringList keys() const { return m_values.keys(); }
    QString valueOf(const QString &key) const { return m_values.value(key); }
    void put(const QString &key, const QString &value) { m_values.insert(key, value); }
    // Everything stored, as a process that stopped now would leave it.
    QHash<QString, QString> snapshot() const { return m_values; }
    void restore(QHash<QString, QString> values) { m_values = std::move(values); }

    // Lets every held write go on.
    void releaseWrites()
    {
        holdWrites = false;
        holdWrite = nullptr;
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
    // Asked once per write: true holds that write until releaseWrites().
    std::function<bool(const QString &key)> holdWrite;
    bool holdReads = false; // reads wait until releaseReads()
    bool unwritable = false;
    QSet<QString> failingKeys;
    QSet<QString> unreadableKeys; // reads of these fail; writes and removals work
    QStringList calls;

private:
    QHash<QString, QString> m_values;
    std::vector<SharedOutcome<void>> m_heldWrites;
    std::vector<SharedOutcome<void>> m_heldReads;
};
