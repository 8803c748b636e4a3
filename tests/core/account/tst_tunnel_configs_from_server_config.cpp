/*
 * Checks how a control-plane JSON document turns into tunnel configurations and into a short tag
 * that identifies the document. The two builders in the anonymous namespace supply a complete
 * document and its node list, and each test alters one part of it before calling the function
 * under test. The cases cover which nodes yield a configuration, which strategies go with them,
 * what happens to missing or wrongly typed members, how a location selection fills the token
 * fields, and which members influence the tag.
 */
#include "account/tunnel_configs_from_server_config.h"
#include "routing/location_selection.h"

#include "support/string_list.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// The strategies are deliberately uneven: n1 owns two that are not adjacent, n2 owns one, and the
// last two have an empty or absent node_id, so they must end up in no configuration. The caller
// supplies the nodes, so that tests can vary them alone.
Json configWith(Json nodes)
{
    return Json{{"issued_at", "2026-12-01T00:00:00Z"},
                {"expires_at", 1767225600},
                {"tunnel", {{"user_id", "uid-1"}, {"psk", "psk-1"}}},
                {"policy_profile", "balanced"},
                {"bootstrap", {{"dns", "9.9.9.9"}}},
                {"strategies",
                 {{{"node_id", "n1"}, {"kind", "a"}},
                  {{"node_id", "n2"}, {"kind", "b"}},
                  {{"node_id", "n1"}, {"kind", "c"}},
                  {{"node_id", ""}, {"kind", "orphan"}},
                  {{"kind", "no node"}}}},
                {"nodes", std::move(nodes)}};
}

// The nodes differ in shape: n1 names its address "host" and has a hostname, while n2 uses
// "address" and has none. The regions de and fi reappear as the default token countries.
Json twoNodes()
{
    return Json{
        {{"id", "n1"}, {"host", "10.0.0.1:443"}, {"hostname", "a.example"}, {"region", "de"}},
        {{"id", "n2"}, {"address", "10.0.0.2:443"}, {"region", "fi"}}};
}
} // namespace

// Each test pairs a document with a selection; the functions under test keep no state between the
// calls made here.
class TestTunnelConfigsFromServerConfig final : public QObject
{
    Q_OBJECT

private slots:
    void buildsOneConfigurationPerNodeWithAnAddress()
    {
        Json nodes = twoNodes();
        // A node with only listen_addr still gets a configuration, with that value as its server.
        nodes.push_back({{"id", "n3"}, {"listen_addr", "10.0.0.3:443"}});
        // An empty host is not skipped in favour of address. The member that is present decides,
        // so n4 yields nothing, and neither does n5, which has no address at all. Five nodes
        // therefore give three configurations.
        nodes.push_back({{"id", "n4"}, {"host", ""}, {"address", "10.0.0.4:443"}});
        nodes.push_back({{"id", "n5"}});
        const auto configs = tunnelConfigsFromServerConfig(configWith(nodes), LocationSelection());
        QCOMPARE(configs.size(), 3);
        QCOMPARE(configs[0].server(), QStringLiteral("10.0.0.1:443"));
        QCOMPARE(configs[0].sni(), QStringLiteral("a.example"));
        QCOMPARE(configs[1].server(), QStringLiteral("10.0.0.2:443"));
        // n2 has no hostname, so the SNI falls back to the default instead of staying empty.
        QCOMPARE(configs[1].sni(), TunnelConfig::defaultSni.toString());
        QCOMPARE(configs[2].server(), QStringLiteral("10.0.0.3:443"));
        for (const TunnelConfig &c : configs) {
            QCOMPARE(c.userId(), QStringLiteral("uid-1"));
            QCOMPARE(c.psk(), QStringLiteral("psk-1"));
            QCOMPARE(c.policyProfile(), QStringLiteral("balanced"));
            QCOMPARE(QString::fromStdString(c.bootstrap().dump()),
                     QStringLiteral(R"({"dns":"9.9.9.9"})"));
            // The document says nothing about transport, listen address, IPv6 or kill switch, so
            // these are the defaults each configuration starts with.
            QCOMPARE(c.transport(), QStringLiteral("tls"));
            QCOMPARE(c.listen(), QStringLiteral("127.0.0.1:10800"));
            QVERIFY(c.disableIPv6());
            QVERIFY(!c.killSwitch());
        }
        // Strategies are matched by node_id and keep document order: n1 gets a and c, n2 gets b,
        // n3 gets none. The exact dump works because ordered_json keeps members in insertion
        // order.
        QCOMPARE(configs[0].strategies().size(), size_t(2));
        QCOMPARE(configs[0].strategies()[1].dump(), std::string(R"({"node_id":"n1","kind":"c"})"));
        QCOMPARE(configs[1].strategies().size(), size_t(1));
        QVERIFY(configs[2].strategies().empty());
    }

    // Both user_id and psk must be there as text. Otherwise the result is an empty list, even
    // though both nodes have addresses.
    void noCredentialsNoConfigurations_data()
    {
        QTest::addColumn<QString>("tunnel");
        QTest::newRow("absent") << QString();
        QTest::newRow("no psk") << R"({"user_id":"u"})";
        QTest::newRow("psk not text") << R"({"user_id":"u","psk":5})";
        QTest::newRow("not an object") << R"("u:p")";
    }

    void noCredentialsNoConfigurations()
    {
        QFETCH(QString, tunnel);
        Json config = configWith(twoNodes());
        // The "absent" row is an empty string, which cannot be parsed as JSON, so it removes the
        // member instead of replacing it.
        if (tunnel.isEmpty())
            config.erase("tunnel");
        else
            config["tunnel"] = Json::parse(tunnel.toStdString());
        QVERIFY(tunnelConfigsFromServerConfig(config, LocationSelection()).isEmpty());
    }

    // Unlike bad credentials, a wrong type in these members does not cost the configuration:
    // bootstrap becomes an empty object, the profile an empty string and the strategies an empty
    // list.
    void oddMembersReadAsEmpty()
    {
        Json config = configWith(twoNodes());
        config["bootstrap"] = "x";
        config["policy_profile"] = 3;
        config["strategies"] = "none";
        const auto configs = tunnelConfigsFromServerConfig(config, LocationSelection());
        QCOMPARE(configs.size(), 2);
        QCOMPARE(QString::fromStdString(configs[0].bootstrap().dump()), QStringLiteral("{}"));
        QCOMPARE(configs[0].policyProfile(), QString());
        QVERIFY(configs[0].strategies().empty());
    }

    void selectionDecidesTokenFields_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("serverIds");
        QTest::addColumn<QStringList>("countries");
        QTest::addColumn<QString>("entryCountry");
        QTest::addColumn<QString>("entryServer");
        // With no choice, each configuration carries its own node's id and region.
        QTest::newRow("automatic") << "{}" << strings({"n1", "n2"}) << strings({"de", "fi"}) << ""
                                   << "";
        QTest::newRow("server chosen")
            << R"({"server":"S"})" << strings({"S", "S"}) << strings({"de", "fi"}) << ""
            << "";
        QTest::newRow("country only is not multi-hop")
            << R"({"country":"se"})" << strings({"n1", "n2"}) << strings({"de", "fi"}) << ""
            << "";
        // An entry country together with a country makes the route multi-hop: the node id is left
        // out of the token, and the chosen country replaces both regions.
        QTest::newRow("country with entry country")
            << R"({"country":"C","entry_country":"E"})" << strings({"", ""}) << strings({"C", "C"})
            << "E"
            << "";
        // An entry server is enough to drop the node ids, but without a chosen country the regions
        // stay.
        QTest::newRow("entry server without country")
            << R"({"entry_server":"ES"})" << strings({"", ""}) << strings({"de", "fi"}) << ""
            << "ES";
        // An explicit server wins over hops: S is still sent as the server id, and the hops travel
        // alongside it.
        QTest::newRow("hops with a server") << R"({"server":"S","hops":["h1"]})"
                                            << strings({"S", "S"}) << strings({"de", "fi"}) << ""
                                            << "";
    }

    void selectionDecidesTokenFields()
    {
        QFETCH(QString, selection);
        QFETCH(QStringList, serverIds);
        QFETCH(QStringList, countries);
        QFETCH(QString, entryCountry);
        QFETCH(QString, entryServer);
        const LocationSelection chosen =
            LocationSelection::fromJson(Json::parse(selection.toStdString()));
        const auto configs = tunnelConfigsFromServerConfig(configWith(twoNodes()), chosen);
        QCOMPARE(configs.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(configs[i].tokenServerId(), serverIds[i]);
            QCOMPARE(configs[i].tokenCountry(), countries[i]);
            QCOMPARE(configs[i].tokenEntryCountry(), entryCountry);
            QCOMPARE(configs[i].tokenEntryServerId(), entryServer);
            QCOMPARE(configs[i].tokenHops(), chosen.hops());
            QCOMPARE(configs[i].tokenDeviceId(), QString());
        }
    }

    void tagIgnoresHostOrderAndListenAddresses()
    {
        const Json a = configWith(twoNodes());
        Json reversed = twoNodes();
        // The tag sorts the addresses, so swapping the nodes must not change it.
        std::swap(reversed[0], reversed[1]);
        QCOMPARE(serverConfigTag(configWith(reversed)), serverConfigTag(a));
        QCOMPARE(serverConfigTag(a),
                 QStringLiteral("2026-12-01T00:00:00Z|1767225600|10.0.0.1:443,10.0.0.2:443"));

        Json withListen = twoNodes();
        // A node with only listen_addr counts as an empty address. It sorts first, which gives the
        // leading comma in the expected tag.
        withListen.push_back({{"listen_addr", "10.0.0.9:1"}});
        QCOMPARE(serverConfigTag(configWith(withListen)),
                 QStringLiteral("2026-12-01T00:00:00Z|1767225600|,10.0.0.1:443,10.0.0.2:443"));

        Json changedStrategies = a;
        changedStrategies["strategies"] = Json::array();
        QCOMPARE(serverConfigTag(changedStrategies), serverConfigTag(a));
        // Missing dates are written as null and a missing node list as nothing, so an empty
        // document still has a tag.
        QCOMPARE(serverConfigTag(Json::object()), QStringLiteral("null|null|"));
    }
};

QTEST_GUILESS_MAIN(TestTunnelConfigsFromServerConfig)
#include "tst_tunnel_configs_from_server_config.moc"
