#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One statistics frame reported by the native core.
class TunnelStats final
{
public:
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;
    bool connected = false;
    QString connState = QStringLiteral("disconnected");
    bool killSwitch = false;
    bool killSwitchArmed = false;
    QString killSwitchError;
    QString transport;

    // Reads a frame; a member of the wrong type (the unused extra counters included) raises
    // RecordFormatError.
    static TunnelStats fromJson(const nlohmann::ordered_json &map);

    QString formattedUp() const { return formatBytes(bytesUp); }
    QString formattedDown() const { return formatBytes(bytesDown); }
    // Powers of 1024, rounded, always with "." as the decimal point.
    static QString formatBytes(qint64 n);
};
