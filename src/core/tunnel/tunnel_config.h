#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

// The TLS server name used wherever none is given.
inline constexpr QStringView tunnelDefaultSni = u"www.microsoft.com";

// Every field of a tunnel configuration with the value a creator gets when it does not set it.
// Build one with designated initializers: TunnelConfig({.server = ..., .psk = ...}).
struct TunnelConfigFields
{
    static QString defaultDiscoverUrl();

    QString server = {};
    QString transport = QStringLiteral("tls");
    QString sni = tunnelDefaultSni.toString();
    QString fingerprint = QStringLiteral("chrome");
    QString userId = {};
    QString psk = {};
    QString listen = QStringLiteral("127.0.0.1:10800");
    int rotationThresholdKb = 64;
    QString trafficProfile = QStringLiteral("browsing");
    QString dnsUpstream = QStringLiteral("1.1.1.1:53");
    bool disableIPv6 = true;
    bool systemKillSwitch = false;
    QString dnsListen = QStringLiteral("127.0.0.1:53");
    QString splitTunnelMode = QStringLiteral("exclude");
    QStringList splitTunnelCidrs = {};
    QStringList splitTunnelDomains = {};
    std::vector<nlohmann::ordered_json> strategies = {};
    QString policyProfile = {};
    bool killSwitch = false;
    QString tlsFingerprintOverride = {};
    nlohmann::ordered_json bootstrap = nlohmann::ordered_json::object();
    QString discoverUrl = defaultDiscoverUrl();
    QString tokenServerId = {};
    QString tokenCountry = {};
    QString tokenEntryServerId = {};
    QString tokenEntryCountry = {};
    QStringList tokenHops = {};
    QString tokenDeviceId = {};
};

// One dialable tunnel configuration. Immutable: copyWith gives a changed copy. Copies share one
// set of fields, so lists of thousands are cheap to copy and safe to hand to a worker.
class TunnelConfig final
{
public:
    using Fields = TunnelConfigFields;

    // The fields copyWith may replace; an unset member keeps the current value.
    struct Changes
    {
        std::optional<bool> disableIPv6 = {};
        std::optional<QString> dnsUpstream = {};
        std::optional<bool> killSwitch = {};
        std::optional<QStringList> splitTunnelCidrs = {};
        std::optional<QStringList> splitTunnelDomains = {};
        std::optional<QString> splitTunnelMode = {};
        std::optional<std::vector<nlohmann::ordered_json>> strategies = {};
        std::optional<bool> systemKillSwitch = {};
        std::optional<QString> tlsFingerprintOverride = {};
        std::optional<QString> tokenDeviceId = {};
    };

    static constexpr QStringView defaultSni = tunnelDefaultSni;

    TunnelConfig();
    explicit TunnelConfig(Fields fields);

    const QString &server() const { return m->server; }
    const QString &transport() const { return m->transport; }
    const QString &sni() const { return m->sni; }
    const QString &fingerprint() const { return m->fingerprint; }
    const QString &userId() const { return m->userId; }
    const QString &psk() const { return m->psk; }
    const QString &listen() const { return m->listen; }
    int rotationThresholdKb() const { return m->rotationThresholdKb; }
    const QString &trafficProfile() const { return m->trafficProfile; }
    const QString &dnsUpstream() const { return m->dnsUpstream; }
    bool disableIPv6() const { return m->disableIPv6; }
    bool systemKillSwitch() const { return m->systemKillSwitch; }
    const QString &dnsListen() const { return m->dnsListen; }
    const QString &splitTunnelMode() const { return m->splitTunnelMode; }
    const QStringList &splitTunnelCidrs() const { return m->splitTunnelCidrs; }
    const QStringList &splitTunnelDomains() const { return m->splitTunnelDomains; }
    const std::vector<nlohmann::ordered_json> &strategies() const { return m->strategies; }
    const QString &policyProfile() const { return m->policyProfile; }
    bool killSwitch() const { return m->killSwitch; }
    const QString &tlsFingerprintOverride() const { return m->tlsFingerprintOverride; }
    const nlohmann::ordered_json &bootstrap() const { return m->bootstrap; }
    const QString &discoverUrl() const { return m->discoverUrl; }
    const QString &tokenServerId() const { return m->tokenServerId; }
    const QString &tokenCountry() const { return m->tokenCountry; }
    const QString &tokenEntryServerId() const { return m->tokenEntryServerId; }
    const QString &tokenEntryCountry() const { return m->tokenEntryCountry; }
    const QStringList &tokenHops() const { return m->tokenHops; }
    const QString &tokenDeviceId() const { return m->tokenDeviceId; }
    const Fields &fields() const { return *m; }

    // The storage form, members in their fixed order.
    nlohmann::ordered_json toMap() const;
    // Reads a storage map; a member of the wrong type raises RecordFormatError.
    static TunnelConfig fromMap(const nlohmann::ordered_json &map);
    // The core's form: the storage map plus control-plane and policy-service data, compact.
    QString toJson() const;
    TunnelConfig copyWith(const Changes &changes) const;

    // Published control-plane addresses, else the built-in ones; trimmed, without repeats.
    static QStringList effectiveControlPlaneUrls();
    static QString tokenUrl();

    // Process-wide values read by toJson; main thread only.
    static QStringList controlPlaneUrls();
    static void setControlPlaneUrls(QStringList urls);
    static QString policyAccessToken();
    static void setPolicyAccessToken(QString token);

private:
    std::shared_ptr<const Fields> m;
};
