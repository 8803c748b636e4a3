/*
 * Holds the fixed resolver table and looks entries up by key.
 */
#include "tunnel/dns_presets.h"

const QList<DnsPreset> &DnsPresets::all()
{
    // The order matters beyond display, because DnsChoice::presetIndex returns positions in this
    // list.
    static const QList<DnsPreset> presets{
        {QStringLiteral("cloudflare"), QStringLiteral("1.1.1.1:53"), QStringLiteral("Cloudflare")},
        {QStringLiteral("google"), QStringLiteral("8.8.8.8:53"), QStringLiteral("Google")},
        {QStringLiteral("quad9"), QStringLiteral("9.9.9.9:53"), QStringLiteral("Quad9")},
        {QStringLiteral("adguard"), QStringLiteral("94.140.14.14:53"), QStringLiteral("AdGuard")},
    };
    return presets;
}

// The key must match exactly, case included; an unknown one gives no preset.
std::optional<DnsPreset> DnsPresets::byKey(const QString &key)
{
    for (const DnsPreset &preset : all()) {
        if (preset.key == key)
            return preset;
    }
    return std::nullopt;
}
