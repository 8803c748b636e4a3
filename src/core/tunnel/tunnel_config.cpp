/*
 * Builds, stores and serialises tunnel configurations. A creator or fromMap fills a Fields value,
 * and the constructor freezes it behind a shared pointer that copies then share. toMap writes the
 * storage form, and toJson extends that same map for the core with build settings and the two
 * process-wide values. Those values are read at the moment toJson runs, so they must be published
 * before the call that needs them.
 */
#include "tunnel/tunnel_config.h"

#include "tunnel/server_fronts.h"
#include "util/record_fields.h"
#include "util/record_format_error.h"

#include "tavrin_build_settings.h"

#include <limits>

namespace {

constexpr char record[] = "TunnelConfig";

// Process-wide values published by the account state holder.
QStringList &publishedControlPlaneUrls()
{
    // Handed out by reference, so the setter assigns straight into this object. There is no lock,
    // hence the main-thread rule for callers.
    static QStringList urls;
    return urls;
}

QString &publishedPolicyAccessToken()
{
    static QString token;
    return token;
}

QString defaultServerUrl()
{
    return QString::fromUtf8(BuildSettings::defaultServerUrl);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// When the lookup yields no value the field is left alone and keeps the creator's default. The two
// readers below follow the same rule, which lets fromMap accept maps that lack members.
void readText(const nlohmann::ordered_json &map, const char *key, QString &field)
{
    if (auto value = RecordFields::text(map, record, key))
        field = std::move(*value);
}

void readFlag(const nlohmann::ordered_json &map, const char *key, bool &field)
{
    if (auto value = RecordFields::flag(map, record, key))
        field = *value;
}

void readList(const nlohmann::ordered_json &map, const char *key, QStringList &field)
{
    if (auto value = RecordFields::textList(map, record, key))
        field = std::move(*value);
}

} // namespace

// An explicit discovery address wins, and one made only of blanks counts as unset. Otherwise the
// first built-in front is used, so fronts "a,b" give a/v1/nodes. With neither, the result is empty
// and toMap leaves discover_url out.
QString TunnelConfigFields::defaultDiscoverUrl()
{
    const auto configured = QString::fromUtf8(BuildSettings::nodeDiscoveryUrl).trimmed();
    if (!configured.isEmpty())
        return configured;
    const auto fronts = ServerFronts::list();
    if (fronts.isEmpty())
        return {};
    return fronts.first() + u"/v1/nodes";
}

TunnelConfig::TunnelConfig()
    : TunnelConfig(Fields{})
{
}

TunnelConfig::TunnelConfig(Fields fields)
{
    // Bootstrap is an object by definition; a creator's null means "none".
    if (!fields.bootstrap.is_object())
        fields.bootstrap = nlohmann::ordered_json::object();
    // From here on the fields are const. Every change has to go through a new Fields value,
    // otherwise configurations sharing this one would change too.
    m = std::make_shared<const Fields>(std::move(fields));
}

// The ordered map keeps insertion order, so the sequence of assignments is the member order of the
// output. Basic members are written even when empty; the conditional ones are left out instead.
nlohmann::ordered_json TunnelConfig::toMap() const
{
    auto map = nlohmann::ordered_json::object();
    map["server"] = utf8(m->server);
    map["transport"] = utf8(m->transport);
    map["sni"] = utf8(m->sni);
    map["fingerprint"] = utf8(m->fingerprint);
    map["user_id"] = utf8(m->userId);
    map["psk"] = utf8(m->psk);
    map["listen"] = utf8(m->listen);
    map["rotation_threshold_kb"] = m->rotationThresholdKb;
    map["traffic_profile"] = utf8(m->trafficProfile);
    map["dns_upstream"] = utf8(m->dnsUpstream);
    map["disable_ipv6"] = m->disableIPv6;
    map["system_kill_switch"] = m->systemKillSwitch;
    map["dns_listen"] = utf8(m->dnsListen);
    map["split_tunnel_mode"] = utf8(m->splitTunnelMode);
    map["split_tunnel_cidrs"] = RecordFields::toJsonArray(m->splitTunnelCidrs);
    map["split_tunnel_domains"] = RecordFields::toJsonArray(m->splitTunnelDomains);
    // An absent list reads back as an empty one, so nothing is lost by omitting it.
    if (!m->strategies.empty()) {
        auto strategies = nlohmann::ordered_json::array();
        for (const auto &strategy : m->strategies)
            strategies.push_back(strategy);
        map["strategies"] = std::move(strategies);
    }
    if (!m->policyProfile.isEmpty())
        map["policy_profile"] = utf8(m->policyProfile);
    map["kill_switch"] = m->killSwitch;
    if (!m->tlsFingerprintOverride.isEmpty())
        map["tls_fingerprint_override"] = utf8(m->tlsFingerprintOverride);
    // Taken from the build settings and not from a field; fromMap does not read it back. The same
    // holds for token_url below.
    map["skew_check_url"] = utf8(defaultServerUrl());
    if (!m->discoverUrl.isEmpty())
        map["discover_url"] = utf8(m->discoverUrl);
    if (!m->bootstrap.empty())
        map["bootstrap"] = m->bootstrap;

    // A country alone selects nothing the token service can use.
    const bool tokenSelected = !m->tokenServerId.isEmpty() || !m->tokenEntryServerId.isEmpty() ||
                               !m->tokenEntryCountry.isEmpty() || !m->tokenHops.isEmpty();
    // The country and device id are written only inside this block. With just tokenCountry and
    // tokenDeviceId set, none of the token members appear; adding one hop brings in token_url,
    // both of those and token_hops.
    if (tokenSelected) {
        map["token_url"] = utf8(tokenUrl());
        const auto putText = [&map](const char *key, const QString &value) {
            if (!value.isEmpty())
                map[key] = utf8(value);
        };
        putText("token_server_id", m->tokenServerId);
        putText("token_country", m->tokenCountry);
        putText("token_device_id", m->tokenDeviceId);
        putText("token_entry_server_id", m->tokenEntryServerId);
        putText("token_entry_country", m->tokenEntryCountry);
        if (!m->tokenHops.isEmpty())
            map["token_hops"] = RecordFields::toJsonArray(m->tokenHops);
    }
    return map;
}

// Reading starts from the creator's defaults and overwrites them member by member. An exception
// leaves no half-read configuration behind, as the result is built only at the end. Members not
// named here are ignored.
TunnelConfig TunnelConfig::fromMap(const nlohmann::ordered_json &map)
{
    RecordFields::requireObject(map, record);
    Fields f;
    readText(map, "server", f.server);
    readText(map, "transport", f.transport);
    readText(map, "sni", f.sni);
    readText(map, "fingerprint", f.fingerprint);
    readText(map, "user_id", f.userId);
    readText(map, "psk", f.psk);
    readText(map, "listen", f.listen);
    if (const auto threshold = RecordFields::integer(map, record, "rotation_threshold_kb")) {
        // Checked before the cast to int, so 2147483648 is rejected rather than narrowed to
        // another threshold.
        if (*threshold < std::numeric_limits<int>::min() ||
            *threshold > std::numeric_limits<int>::max())
            throw RecordFormatError(
                QStringLiteral("TunnelConfig: \"rotation_threshold_kb\" is out of range"));
        f.rotationThresholdKb = static_cast<int>(*threshold);
    }
    readText(map, "traffic_profile", f.trafficProfile);
    readText(map, "dns_upstream", f.dnsUpstream);
    readFlag(map, "disable_ipv6", f.disableIPv6);
    readFlag(map, "system_kill_switch", f.systemKillSwitch);
    readText(map, "dns_listen", f.dnsListen);
    readText(map, "split_tunnel_mode", f.splitTunnelMode);
    readList(map, "split_tunnel_cidrs", f.splitTunnelCidrs);
    readList(map, "split_tunnel_domains", f.splitTunnelDomains);
    // Absent and null both mean an empty list. A single element that is not an object rejects the
    // whole map, whereas the contents of each object are kept unexamined.
    if (const auto it = map.find("strategies"); it != map.end() && !it->is_null()) {
        if (!it->is_array())
            throw RecordFormatError(
                QStringLiteral("TunnelConfig: \"strategies\" must be a list of objects"));
        for (const auto &strategy : *it) {
            if (!strategy.is_object())
                throw RecordFormatError(
                    QStringLiteral("TunnelConfig: \"strategies\" must be a list of objects"));
            f.strategies.push_back(strategy);
        }
    }
    readText(map, "policy_profile", f.policyProfile);
    readFlag(map, "kill_switch", f.killSwitch);
    readText(map, "tls_fingerprint_override", f.tlsFingerprintOverride);
    // Bootstrap is opaque to the client: anything but an object is dropped, not an error.
    if (const auto it = map.find("bootstrap"); it != map.end() && it->is_object())
        f.bootstrap = *it;
    readText(map, "discover_url", f.discoverUrl);
    readText(map, "token_server_id", f.tokenServerId);
    readText(map, "token_country", f.tokenCountry);
    readText(map, "token_entry_server_id", f.tokenEntryServerId);
    readText(map, "token_entry_country", f.tokenEntryCountry);
    readList(map, "token_hops", f.tokenHops);
    readText(map, "token_device_id", f.tokenDeviceId);
    return TunnelConfig(std::move(f));
}

QString TunnelConfig::toJson() const
{
    auto map = toMap();
    // The control-plane addresses are added only when both the user id and the psk are present;
    // with either one empty the core gets no control_plane member.
    if (!m->userId.isEmpty() && !m->psk.isEmpty()) {
        const auto urls = effectiveControlPlaneUrls();
        // The list can be empty, for instance when the published entries are all blank.
        if (!urls.isEmpty()) {
            auto controlPlane = nlohmann::ordered_json::object();
            controlPlane["urls"] = RecordFields::toJsonArray(urls);
            map["control_plane"] = std::move(controlPlane);
        }
    }
    map["policy_base_url"] = utf8(defaultServerUrl());
    map["policy_public_key"] = BuildSettings::policyPublicKey;
    const auto &token = publishedPolicyAccessToken();
    // An empty token is left out rather than sent as an empty text.
    if (!token.isEmpty())
        map["policy_access_token"] = utf8(token);
    return QString::fromStdString(map.dump());
}

TunnelConfig TunnelConfig::copyWith(const Changes &changes) const
{
    // A full copy of the fields, since the current set may be shared with other configurations. A
    // member of Changes that is set but empty still replaces the value, so passing an empty
    // tokenDeviceId clears it, while leaving it unset keeps the old one.
    Fields f = *m;
    if (changes.disableIPv6)
        f.disableIPv6 = *changes.disableIPv6;
    if (changes.dnsUpstream)
        f.dnsUpstream = *changes.dnsUpstream;
    if (changes.killSwitch)
        f.killSwitch = *changes.killSwitch;
    if (changes.splitTunnelCidrs)
        f.splitTunnelCidrs = *changes.splitTunnelCidrs;
    if (changes.splitTunnelDomains)
        f.splitTunnelDomains = *changes.splitTunnelDomains;
    if (changes.splitTunnelMode)
        f.splitTunnelMode = *changes.splitTunnelMode;
    if (changes.strategies)
        f.strategies = *changes.strategies;
    if (changes.systemKillSwitch)
        f.systemKillSwitch = *changes.systemKillSwitch;
    if (changes.tlsFingerprintOverride)
        f.tlsFingerprintOverride = *changes.tlsFingerprintOverride;
    if (changes.tokenDeviceId)
        f.tokenDeviceId = *changes.tokenDeviceId;
    return TunnelConfig(std::move(f));
}

QStringList TunnelConfig::effectiveControlPlaneUrls()
{
    QStringList source = publishedControlPlaneUrls();
    // A published list replaces the built-in one entirely; the two are not merged. The built-in
    // order puts the default server ahead of the fronts.
    if (source.isEmpty()) {
        source.append(defaultServerUrl());
        source.append(QString::fromUtf8(BuildSettings::serverFronts).split(u','));
    }
    QStringList urls;
    for (const auto &entry : std::as_const(source)) {
        const auto trimmed = entry.trimmed();
        // The first occurrence keeps its place: a default server "a" with fronts "b, a,,c" gives
        // a, b, c. Trimming comes before the comparison, so entries that differ only in outer
        // blanks count as repeats.
        if (!trimmed.isEmpty() && !urls.contains(trimmed))
            urls.append(trimmed);
    }
    return urls;
}

QString TunnelConfig::tokenUrl()
{
    auto base = defaultServerUrl();
    // Strips each trailing slash so the joined path has just one: "host//" becomes host/v1/token.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/v1/token";
}

// Returns the list as it was published, neither trimmed nor replaced by the built-in addresses
// when empty; effectiveControlPlaneUrls does both.
QStringList TunnelConfig::controlPlaneUrls()
{
    return publishedControlPlaneUrls();
}

void TunnelConfig::setControlPlaneUrls(QStringList urls)
{
    // Replaces the whole list. Configurations already built pick it up at their next toJson,
    // because they do not store it.
    publishedControlPlaneUrls() = std::move(urls);
}

QString TunnelConfig::policyAccessToken()
{
    return publishedPolicyAccessToken();
}

void TunnelConfig::setPolicyAccessToken(QString token)
{
    publishedPolicyAccessToken() = std::move(token);
}
