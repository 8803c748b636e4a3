#pragma once

#include <QList>
#include <QString>

#include <optional>

// One public resolver offered for the tunnel's DNS upstream.
struct DnsPreset
{
    QString key;        // "cloudflare", "google", "quad9", "adguard"
    QString address;    // host:port, as the tunnel holder keeps it
    QString shortLabel; // the resolver's name, not translated
};

// The four public resolvers every DNS choice offers, by key.
struct DnsPresets final
{
    // In the order of the network settings: cloudflare, google, quad9, adguard.
    static const QList<DnsPreset> &all();
    static std::optional<DnsPreset> byKey(const QString &key);
};
