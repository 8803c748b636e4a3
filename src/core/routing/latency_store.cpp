/*
 * Keeps the last measurement of each server in memory and answers whether it is still usable.
 * Recording updates the value, its time and a ready-made piece of JSON together, then either saves
 * the joined text or marks it unsaved for a later save or flush(). Reads for display and for
 * ordering strategies go through latencyFor(), so stale and failed measurements count as
 * unmeasured in both.
 */
#include "routing/latency_store.h"

#include "platform/preference_store.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {
const QString kPersistKey = QStringLiteral("node_latency_ms");

// Local time without a zone; QDateTime holds milliseconds only, so the optional microsecond
// digits never appear.
std::string isoLocal(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

// A strategy without a node_id gives "", an id the probe never records under, so it sorts as
// unmeasured. A null node_id counts as present and throws.
QString nodeIdOf(const LatencyStore::Strategy &strategy)
{
    if (!strategy.is_object() || !strategy.contains("node_id"))
        return {};
    const auto &id = strategy.at("node_id");
    if (!id.is_string())
        throw std::invalid_argument("strategy node_id is not a string");
    return QString::fromStdString(id.get<std::string>());
}
} // namespace

LatencyStore::LatencyStore(const Clock &clock, PreferenceStore *preferences)
    : m_clock(clock)
    , m_preferences(preferences)
{
}

// The preference store is not owned; if one is set it must still be alive here, since this may
// write to it.
LatencyStore::~LatencyStore()
{
    flush();
}

LatencyStore &LatencyStore::instance()
{
    static LatencyStore store;
    return store;
}

std::optional<qint64> LatencyStore::latencyFor(const QString &serverId) const
{
    const auto at = m_measuredAt.constFind(serverId);
    if (at == m_measuredAt.constEnd())
        return std::nullopt;
    // A clock set back before the measurement gives a negative age, which counts as fresh.
    if (at->msecsTo(m_clock.now()) > freshForMs)
        return std::nullopt;
    const auto ms = m_latencyMs.constFind(serverId);
    // A failed test is stored as -1, which replaces an earlier good value and reads as unmeasured.
    if (ms == m_latencyMs.constEnd() || *ms < 0)
        return std::nullopt;
    return *ms;
}

bool LatencyStore::hasMeasurements() const
{
    return std::any_of(m_order.cbegin(), m_order.cend(),
                       [this](const QString &id) { return latencyFor(id).has_value(); });
}

void LatencyStore::record(const QString &serverId, qint64 ms)
{
    // An id measured again keeps its first place in the persisted text.
    if (!m_latencyMs.contains(serverId))
        m_order.append(serverId);
    const QDateTime at = m_clock.now();
    m_latencyMs.insert(serverId, ms);
    m_measuredAt.insert(serverId, at);
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["ms"] = ms;
    entry["at"] = isoLocal(at);
    m_persistedEntry.insert(serverId, nlohmann::ordered_json(serverId.toStdString()).dump() + ':' +
                                          entry.dump());
    // A clock set back since the last write makes the next one due at once.
    const qint64 sinceSave = m_savedAt ? m_savedAt->msecsTo(at) : persistEveryMs;
    // After a save at 0 ms, a record at 400 ms is only marked unsaved, and one at 1000 ms writes
    // both. The very first record saves at once.
    if (sinceSave >= persistEveryMs || sinceSave < 0)
        save();
    else
        m_unsaved = true;
}

void LatencyStore::flush()
{
    if (m_unsaved)
        save();
}

std::vector<LatencyStore::Strategy>
LatencyStore::ordered(const std::vector<Strategy> &strategies) const
{
    // Looked up once before sorting, so that a measurement expiring meanwhile cannot make the
    // comparisons contradict each other.
    std::vector<std::optional<qint64>> latency;
    latency.reserve(strategies.size());
    for (const auto &s : strategies)
        latency.push_back(latencyFor(nodeIdOf(s)));

    std::vector<size_t> order(strategies.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Latencies 80, none, 30, 80 give the index order 2, 0, 3, 1. std::sort is not stable, so the
    // final index comparison is what keeps the input order among equals.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto &la = latency[a];
        const auto &lb = latency[b];
        if (la && lb && *la != *lb)
            return *la < *lb;
        if (la.has_value() != lb.has_value())
            return la.has_value();
        return a < b;
    });

    std::vector<Strategy> result;
    result.reserve(strategies.size());
    for (size_t i : order)
        result.push_back(strategies[i]);
    return result;
}

QString LatencyStore::persistedText() const
{
    std::string text = "{";
    for (const QString &id : m_order) {
        // A size above 1 means that an entry already follows the brace; an empty store gives "{}".
        if (text.size() > 1)
            text += ',';
        text += m_persistedEntry.value(id);
    }
    text += '}';
    return QString::fromStdString(text);
}

void LatencyStore::save()
{
    // Cleared before the write is tried, so flush() does not repeat a failed one; the next save
    // carries the whole store again.
    m_unsaved = false;
    m_savedAt = m_clock.now();
    if (!m_preferences)
        return;
    // Nothing may escape from the write, because the destructor gets here through flush() and an
    // exception leaving a destructor ends the program.
    try {
        // A failed write leaves the previous text; nothing reads it during the run.
        (void)m_preferences->setString(kPersistKey, persistedText());
    } catch (...) {
    }
}
