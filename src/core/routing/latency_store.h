#pragma once

#include "util/clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class PreferenceStore;

// The latencies measured per server id by the locations probe, kept for this run only. The
// persisted copy under "node_latency_ms" is never read back; it is written after a measurement at
// most once a second (a probe records thousands in a few seconds), and whatever is left unwritten
// goes out with `flush()` at the probe's end or with the store.
class LatencyStore final
{
public:
    using Strategy = nlohmann::ordered_json;

    // A measurement stays usable this long after it was taken (inclusive).
    static constexpr qint64 freshForMs = 12LL * 60 * 60 * 1000;

    // The persisted copy is rewritten at most this often while measurements come in.
    static constexpr qint64 persistEveryMs = 1000;

    explicit LatencyStore(const Clock &clock = Clock::system(),
                          PreferenceStore *preferences = nullptr);
    ~LatencyStore();
    Q_DISABLE_COPY_MOVE(LatencyStore)

    // The process-wide store, created empty on first use.
    static LatencyStore &instance();

    // Where the process-wide store writes its persisted copy; none until the shell sets one.
    void setPreferenceStore(PreferenceStore *preferences) { m_preferences = preferences; }
    PreferenceStore *preferenceStore() const { return m_preferences; }

    std::optional<qint64> latencyFor(const QString &serverId) const;
    bool hasMeasurements() const;
    void record(const QString &serverId, qint64 ms);
    // Writes the persisted copy now if a measurement is not in it yet.
    void flush();

    // The same strategy objects, measured ones first by rising latency, the rest in input order.
    // Throws std::invalid_argument when a "node_id" is present but not a string.
    std::vector<Strategy> ordered(const std::vector<Strategy> &strategies) const;

    // The persisted form of the whole store, as written under "node_latency_ms".
    QString persistedText() const;

private:
    void save();

    const Clock &m_clock;
    PreferenceStore *m_preferences;
    QStringList m_order; // insertion order of the ids
    QHash<QString, qint64> m_latencyMs;
    QHash<QString, QDateTime> m_measuredAt;
    // Each id's part of the persisted text, kept so that a write after every measurement costs a
    // join rather than a fresh serialisation of the whole store.
    QHash<QString, std::string> m_persistedEntry;
    std::optional<QDateTime> m_savedAt;
    bool m_unsaved = false;
};
