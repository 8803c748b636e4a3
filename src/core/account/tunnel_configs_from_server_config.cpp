/*
 * Turns a server configuration into tunnel configurations and computes a tag for telling
 * configurations apart. Credentials, policy profile and bootstrap are read once and shared by all
 * results, while address, strategies and some token fields are worked out per node. Members of an
 * unexpected type are mostly treated as missing, so a partly usable configuration still gives
 * results for its usable nodes.
 */
#include "account/tunnel_configs_from_server_config.h"

#include "routing/location_selection.h"

#include <QHash>

#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

// Absent, null and a parent that is not an object all give nullptr. The result points into
// `object`, so it must not outlive it.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> stringMember(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// A member as text: strings as they are, other values in their JSON form.
QString textForm(const Json *value)
{
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

std::vector<Json> itemsOf(const Json &config, const char *key)
{
    const Json *list = member(config, key);
    if (!list || !list->is_array())
        return {};
    return std::vector<Json>(list->begin(), list->end());
}

// The first of host, address and listen_addr that the node carries.
QString nodeAddress(const Json &node)
{
    for (const char *key : {"host", "address", "listen_addr"}) {
        if (const auto text = stringMember(node, key))
            return *text;
    }
    return {};
}

QString nonEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}
} // namespace

QList<TunnelConfig> tunnelConfigsFromServerConfig(const Json &config,
                                                  const LocationSelection &selection)
{
    const Json *tunnel = member(config, "tunnel");
    if (!tunnel || !tunnel->is_object())
        return {};
    const auto userId = stringMember(*tunnel, "user_id");
    const auto psk = stringMember(*tunnel, "psk");
    // Both credentials are required: without either, no node gets a configuration at all.
    if (!userId || !psk)
        return {};

    // Grouped up front so that each node finds its strategies with one lookup, in the order they
    // were served. A strategy without a node_id belongs to no node and is left out.
    QHash<QString, std::vector<Json>> strategiesByNode;
    for (const Json &strategy : itemsOf(config, "strategies")) {
        const QString nodeId = nonEmpty(stringMember(strategy, "node_id"));
        if (!nodeId.isEmpty())
            strategiesByNode[nodeId].push_back(strategy);
    }
    const Json *bootstrapMember = member(config, "bootstrap");
    const Json bootstrap =
        bootstrapMember && bootstrapMember->is_object() ? *bootstrapMember : Json::object();
    const QString policyProfile = nonEmpty(stringMember(config, "policy_profile"));

    // An entry country, an entry server or a non-empty hop list is each enough to make the route
    // multi-hop; this decides below how the token fields are filled.
    const bool multiHop = !nonEmpty(selection.entryCountry()).isEmpty() ||
                          !nonEmpty(selection.entryServer()).isEmpty() ||
                          !selection.hops().isEmpty();
    const QString chosenServer = nonEmpty(selection.server());
    const QString chosenCountry = nonEmpty(selection.country());

    QList<TunnelConfig> configs;
    for (const Json &node : itemsOf(config, "nodes")) {
        const QString address = nodeAddress(node);
        if (address.isEmpty())
            continue;
        const QString nodeId = nonEmpty(stringMember(node, "id"));
        TunnelConfig::Fields fields;
        fields.server = address;
        fields.sni = stringMember(node, "hostname").value_or(tunnelDefaultSni.toString());
        fields.userId = *userId;
        fields.psk = *psk;
        // A node without an id keeps an empty strategy list, since nothing could have been grouped
        // under it.
        if (!nodeId.isEmpty())
            fields.strategies = strategiesByNode.value(nodeId);
        fields.policyProfile = policyProfile;
        fields.bootstrap = bootstrap;
        // A chosen server goes into each configuration. Without one, a single-hop node names
        // itself, while on a multi-hop route the field stays empty: node "n1" gives "n1" in the
        // first case and nothing in the second.
        if (!chosenServer.isEmpty())
            fields.tokenServerId = chosenServer;
        else if (!multiHop)
            fields.tokenServerId = nodeId;
        // The chosen country counts only on a multi-hop route. With "DE" chosen and a node in
        // region "NL", multi-hop gives "DE" and single-hop gives "NL".
        fields.tokenCountry = multiHop && !chosenCountry.isEmpty()
                                  ? chosenCountry
                                  : nonEmpty(stringMember(node, "region"));
        fields.tokenEntryServerId = nonEmpty(selection.entryServer());
        fields.tokenEntryCountry = nonEmpty(selection.entryCountry());
        fields.tokenHops = selection.hops();
        configs.append(TunnelConfig(std::move(fields)));
    }
    return configs;
}

QString serverConfigTag(const Json &config)
{
    QStringList hosts;
    for (const Json &node : itemsOf(config, "nodes")) {
        const Json *host = member(node, "host");
        if (!host)
            host = member(node, "address");
        // A node with neither member still adds an empty entry, so the number of nodes also
        // affects the tag.
        hosts.append(host ? textForm(host) : QString());
    }
    // Sorting keeps the tag unchanged when the same nodes arrive in another order. Issued 10,
    // expires 20 and hosts b and a give "10|20|a,b"; a missing time is written as "null".
    std::sort(hosts.begin(), hosts.end());
    return textForm(member(config, "issued_at")) + u'|' + textForm(member(config, "expires_at")) +
           u'|' + hosts.join(u',');
}
