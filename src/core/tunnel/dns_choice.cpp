/*
 * Translates between the stored upstream text, the preset list and what the user sees or types;
 * presets are tried first when labelling.
 */
#include "tunnel/dns_choice.h"

#include "tunnel/dns_presets.h"

namespace {
const QString kDefaultPort = QStringLiteral(":53");
}

int DnsChoice::presetIndex(const QString &upstream)
{
    const QList<DnsPreset> &presets = DnsPresets::all();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        if (presets.at(i).address == upstream)
            return int(i);
    }
    return -1;
}

QString DnsChoice::label(const QString &upstream)
{
    const int preset = presetIndex(upstream);
    if (preset >= 0)
        return DnsPresets::all().at(preset).shortLabel;
    if (!upstream.endsWith(kDefaultPort))
        return upstream;
    // Only a port is dropped: a bare IPv6 address such as fd00::53 ends the same way.
    const QString host = upstream.chopped(kDefaultPort.size());
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    return host.contains(u':') && !bracketed ? upstream : host;
}

std::optional<QString> DnsChoice::customUpstream(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.contains(u':'))
        return text;
    return text + kDefaultPort;
}
