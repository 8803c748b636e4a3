/*
 * Turns one JSON statistics frame into a typed value and renders byte counts as text. Parsing goes
 * member by member through the RecordFields readers, where an absent or null member falls back to
 * a default and a mistyped one throws, so a caller gets either a complete frame or an exception.
 */
#include "tunnel/tunnel_stats.h"

#include "util/record_fields.h"

namespace {
constexpr char record[] = "TunnelStats";
}

TunnelStats TunnelStats::fromJson(const nlohmann::ordered_json &map)
{
    RecordFields::requireObject(map, record);
    TunnelStats stats;
    stats.bytesUp = RecordFields::integer(map, record, "bytes_up").value_or(0);
    stats.bytesDown = RecordFields::integer(map, record, "bytes_down").value_or(0);
    stats.connected = RecordFields::flag(map, record, "connected").value_or(false);
    // Assigned only when present, so a frame without it keeps the "disconnected" default set in
    // the class.
    if (auto state = RecordFields::text(map, record, "conn_state"))
        stats.connState = std::move(*state);
    stats.killSwitch = RecordFields::flag(map, record, "kill_switch").value_or(false);
    stats.killSwitchArmed = RecordFields::flag(map, record, "kill_switch_armed").value_or(false);
    stats.killSwitchError =
        RecordFields::text(map, record, "kill_switch_error").value_or(QString());
    stats.transport = RecordFields::text(map, record, "transport").value_or(QString());
    // Not kept, but a frame with a mistyped counter is not trusted either.
    for (const char *key :
         {"active_streams", "connection_count", "uptime_seconds", "strategy_switches"})
        RecordFields::integer(map, record, key);
    RecordFields::text(map, record, "active_strategy");
    return stats;
}

QString TunnelStats::formatBytes(qint64 n)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    // QString::number always formats in the C locale.
    if (n < kib)
        return QString::number(n) + u" B";
    // The first limit above n picks the unit: 1536 is divided by kib and reads "1.5 KB", while
    // exactly 1048576 falls through to "1.0 MB".
    if (n < mib)
        return QString::number(static_cast<double>(n) / kib, 'f', 1) + u" KB";
    if (n < gib)
        return QString::number(static_cast<double>(n) / mib, 'f', 1) + u" MB";
    return QString::number(static_cast<double>(n) / gib, 'f', 2) + u" GB";
}
