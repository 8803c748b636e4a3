#include "tunnel/server_fronts.h"
#include "tunnel/tunnel_config.h"
#include "util/record_format_error.h"

#include "tavrin_build_settings.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

QString builtInUrl()
{
    return QString::fromUtf8(BuildSettings::defaultServerUrl);
}

std::vector<std::string> keysOf(const ordered_json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

std::vector<std::string> words(const char *text)
{
    std::vector<std::string> out;
    for (const auto &part : QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts))
        out.push_back(part.toStdString());
    return out;
}

ordered_json parse(const QString &text)
{
    return ordered_json::parse(text.toStdString());
}

TunnelConfig fullConfig()
{
    return TunnelConfig({
        .server = QStringLiteral("10.0.0.1:443"),
        .transport = QStringLiteral("obfs"),
        .sni = QStringLiteral("cdn.example.org"),
        .fingerprint = QStringLiteral("firefox"),
        .userId = QStringLiteral("u-1"),
        .psk = QStringLiteral("secret"),
        .listen = QStringLiteral("127.0.0.1:1080"),
        .rotationThresholdKb = 128,
        .trafficProfile = QStringLiteral("streaming"),
        .dnsUpstream = QStringLiteral("9.9.9.9:53"),
        .disableIPv6 = false,
        .systemKillSwitch = true,
        .dnsListen = QStringLiteral("127.0.0.1:5353"),
        .splitTunnelMode = QStringLiteral("include"),
        .splitTunnelCidrs = {QStringLiteral("10.0.0.0/8")},
        .splitTunnelDomains = {QStringLiteral("пример.рф"), QStringLiteral("example.com")},
        .strategies = {ordered_json::parse(R"({"z":1,"a":{"nested":[1,2]}})")},
        .policyProfile = QStringLiteral("strict"),
        .killSwitch = true,
        .tlsFingerprintOverride = QStringLiteral("safari"),
        .bootstrap = ordered_json::parse(R"({"seed":"x","ips":["1.2.3.4"]})"),
        .discoverUrl = QStringLiteral("https://nodes.example.org/v1/nodes"),
        .tokenServerId = QStringLiteral("srv-9"),
        .tokenCountry = QStringLiteral("DE"),
        .tokenEntryServerId = QStringLiteral("srv-1"),
        .tokenEntryCountry = QStringLiteral("NL"),
        .tokenHops = {QStringLiteral("a"), QStringLiteral("b")},
        .tokenDeviceId = QStringLiteral("dev-7"),
    });
}

} // namespace

class TestTunnelConfig final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        TunnelConfig::setControlPlaneUrls({});
        TunnelConfig::setPolicyAccessToken({});
    }

    void minimalMapTakesEveryDefault()
    {
        const auto config = TunnelConfig::fromMap(ordered_json::parse(R"({"server":"h:1"})"));
        QCOMPARE(config.server(), QStringLiteral("h:1"));
        QCOMPARE(config.transport(), QStringLiteral("tls"));
        QCOMPARE(config.sni(), TunnelConfig::defaultSni.toString());
        QCOMPARE(config.fingerprint(), QStringLiteral("chrome"));
        QCOMPARE(config.listen(), QStringLiteral("127.0.0.1:10800"));
        QCOMPARE(config.rotationThresholdKb(), 64);
        QCOMPARE(config.trafficProfile(), QStringLiteral("browsing"));
        QCOMPARE(config.dnsUpstream(), QStringLiteral("1.1.1.1:53"));
        QVERIFY(config.disableIPv6());
        QVERIFY(!config.systemKillSwitch());
        QCOMPARE(config.dnsListen(), QStringLiteral("127.0.0.1:53"));
        QCOMPARE(config.splitTunnelMode(), QStringLiteral("exclude"));
        QVERIFY(config.splitTunnelCidrs().isEmpty());
        QVERIFY(config.strategies().empty());
        QVERIFY(!config.killSwitch());
        QVERIFY(config.bootstrap().is_object() && config.bootstrap().empty());
        QCOMPARE(config.discoverUrl(), ServerFronts::list().value(0) + u"/v1/nodes");
        QVERIFY(config.tokenHops().isEmpty());

        // Nulls read as absent.
        const auto nulls = TunnelConfig::fromMap(
            ordered_json::parse(R"({"server":null,"listen":null,"disable_ipv6":null})"));
        QCOMPARE(nulls.server(), QString());
        QCOMPARE(nulls.listen(), QStringLiteral("127.0.0.1:10800"));
        QVERIFY(nulls.disableIPv6());
    }

    void defaultMapHasTheFixedMembers()
    {
        const auto map = TunnelConfig({.server = QStringLiteral("h:1")}).toMap();
        const auto expected = words("server transport sni fingerprint user_id psk listen "
                                    "rotation_threshold_kb traffic_profile dns_upstream "
                                    "disable_ipv6 system_kill_switch dns_listen split_tunnel_mode "
                                    "split_tunnel_cidrs split_tunnel_domains kill_switch "
                                    "skew_check_url discover_url");
        QCOMPARE(keysOf(map), expected);
        QCOMPARE(QString::fromStdString(map["skew_check_url"].get<std::string>()), builtInUrl());
        QCOMPARE(map["rotation_threshold_kb"].dump(), std::string("64"));
        QVERIFY(map["split_tunnel_cidrs"].is_array());
    }

    void fullMapHasEveryMemberInOrder()
    {
        const auto map = fullConfig().toMap();
        const auto expected = words(
            "server transport sni fingerprint user_id psk listen rotation_threshold_kb "
            "traffic_profile dns_upstream disable_ipv6 system_kill_switch dns_listen "
            "split_tunnel_mode split_tunnel_cidrs split_tunnel_domains strategies policy_profile "
            "kill_switch tls_fingerprint_override skew_check_url discover_url bootstrap token_url "
            "token_server_id token_country token_device_id token_entry_server_id "
            "token_entry_country token_hops");
        QCOMPARE(keysOf(map), expected);
        // Strategy and bootstrap objects go through unchanged, member order included.
        QCOMPARE(map["strategies"].dump(), std::string(R"([{"z":1,"a":{"nested":[1,2]}}])"));
        QCOMPARE(map["bootstrap"].dump(), std::string(R"({"seed":"x","ips":["1.2.3.4"]})"));
        QCOMPARE(QString::fromStdString(map["token_url"].get<std::string>()),
                 TunnelConfig::tokenUrl());
    }

    void tokenBlock_data()
    {
        QTest::addColumn<QString>("serverId");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("entryServerId");
        QTest::addColumn<QString>("entryCountry");
        QTest::addColumn<QStringList>("hops");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QStringList>("expectedKeys");

        const QString none;
        QTest::newRow("country alone opens nothing")
            << none << u"DE"_s << none << none << QStringList() << u"dev"_s << QStringList();
        QTest::newRow("server id without device id")
            << u"s1"_s << none << none << none << QStringList() << none
            << QStringList{u"token_url"_s, u"token_server_id"_s};
        QTest::newRow("entry country opens the block")
            << none << u"DE"_s << none << u"NL"_s << QStringList() << u"dev"_s
            << QStringList{u"token_url"_s, u"token_country"_s, u"token_device_id"_s,
                           u"token_entry_country"_s};
        QTest::newRow("hops alone open the block")
            << none << none << none << none << QStringList{u"a"_s} << none
            << QStringList{u"token_url"_s, u"token_hops"_s};
        QTest::newRow("entry server id") << none << none << u"e1"_s << none << QStringList() << none
                                         << QStringList{u"token_url"_s, u"token_entry_server_id"_s};
    }

    void tokenBlock()
    {
        QFETCH(QString, serverId);
        QFETCH(QString, country);
        QFETCH(QString, entryServerId);
        QFETCH(QString, entryCountry);
        QFETCH(QStringList, hops);
        QFETCH(QString, deviceId);
        QFETCH(QStringList, expectedKeys);

        const auto map = TunnelConfig({.tokenServerId = serverId,
                                       .tokenCountry = country,
                                       .tokenEntryServerId = entryServerId,
                                       .tokenEntryCountry = entryCountry,
                                       .tokenHops = hops,
                                       .tokenDeviceId = deviceId})
                             .toMap();
        QStringList tokenKeys;
        for (const auto &key : keysOf(map)) {
            if (key.rfind("token_", 0) == 0)
                tokenKeys.append(QString::fromStdString(key));
        }
        QCOMPARE(tokenKeys, expectedKeys);
    }

    void tokenUrlDropsTrailingSlashes()
    {
        auto base = builtInUrl();
        while (base.endsWith(u'/'))
            base.chop(1);
        QCOMPARE(TunnelConfig::tokenUrl(), base + u"/v1/token");
        QVERIFY(!TunnelConfig::tokenUrl().contains(u"//v1"));
    }

    void roundTripKeepsEveryField()
    {
        const auto original = fullConfig();
        const auto back = TunnelConfig::fromMap(original.toMap());
        QCOMPARE(back.toMap().dump(), original.toMap().dump());
        QCOMPARE(back.policyProfile(), QStringLiteral("strict"));
        QCOMPARE(back.splitTunnelDomains().first(), QStringLiteral("пример.рф"));
        QCOMPARE(back.tokenHops(), (QStringList{u"a"_s, u"b"_s}));
    }

    void roundTripExceptions()
    {
        const auto back = TunnelConfig::fromMap(
            TunnelConfig({.discoverUrl = QString(), .tokenCountry = u"DE"_s}).toMap());
        QCOMPARE(back.discoverUrl(), TunnelConfigFields::defaultDiscoverUrl());
        QCOMPARE(back.tokenCountry(), QString());
    }

    void fromMapIgnoresDerivedAndUnknownKeys()
    {
        const auto config = TunnelConfig::fromMap(ordered_json::parse(
            R"({"server":"h","skew_check_url":5,"token_url":false,"extra":[1]})"));
        QCOMPARE(config.server(), QStringLiteral("h"));
    }

    void fromMapBootstrapIsObjectOrEmpty()
    {
        for (const char *value : {"[1,2]", "\"text\"", "7", "null"}) {
            const auto map = ordered_json::parse(std::string("{\"bootstrap\":") + value + "}");
            const auto config = TunnelConfig::fromMap(map);
            QVERIFY2(config.bootstrap().is_object() && config.bootstrap().empty(), value);
        }
    }

    void fromMapRejectsWrongTypes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("text holding a number") << u"{\"server\":5}"_s;
        QTest::newRow("text holding a bool") << u"{\"psk\":true}"_s;
        QTest::newRow("bool holding a text") << u"{\"disable_ipv6\":\"yes\"}"_s;
        QTest::newRow("bool holding a number") << u"{\"kill_switch\":1}"_s;
        QTest::newRow("fractional threshold") << u"{\"rotation_threshold_kb\":64.5}"_s;
        QTest::newRow("integral fraction threshold") << u"{\"rotation_threshold_kb\":64.0}"_s;
        QTest::newRow("text threshold") << u"{\"rotation_threshold_kb\":\"64\"}"_s;
        QTest::newRow("threshold out of range") << u"{\"rotation_threshold_kb\":9999999999}"_s;
        QTest::newRow("list holding a number") << u"{\"split_tunnel_cidrs\":[\"a\",1]}"_s;
        QTest::newRow("list that is a text") << u"{\"token_hops\":\"a\"}"_s;
        QTest::newRow("strategies not a list") << u"{\"strategies\":{}}"_s;
        QTest::newRow("strategy not an object") << u"{\"strategies\":[1]}"_s;
        QTest::newRow("not an object") << u"[]"_s;
    }

    void fromMapRejectsWrongTypes()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, TunnelConfig::fromMap(parse(json)));
    }

    void coreJsonAddsPolicyServiceData()
    {
        const auto json = parse(TunnelConfig({.server = u"h:1"_s}).toJson());
        QCOMPARE(QString::fromStdString(json["policy_base_url"].get<std::string>()), builtInUrl());
        QCOMPARE(json["policy_public_key"].get<std::string>(),
                 std::string(BuildSettings::policyPublicKey));
        QVERIFY(!json.contains("policy_access_token"));
        QVERIFY(!json.contains("control_plane"));
        // Storage members come first, in their order.
        const auto keys = keysOf(json);
        QCOMPARE(keys.front(), std::string("server"));
        QCOMPARE(keys.back(), std::string("policy_public_key"));

        TunnelConfig::setPolicyAccessToken(u"tok"_s);
        const auto withToken = parse(TunnelConfig().toJson());
        QCOMPARE(keysOf(withToken).back(), std::string("policy_access_token"));
        QCOMPARE(withToken["policy_access_token"].get<std::string>(), std::string("tok"));
    }

    void coreJsonIsCompact()
    {
        const auto text = TunnelConfig({.server = u"h:1"_s}).toJson();
        QVERIFY(text.startsWith(u"{\"server\":\"h:1\",\"transport\":\"tls\","));
        QVERIFY(!text.contains(u'\n'));
    }

    void coreJsonControlPlane()
    {
        const TunnelConfig credentials({.userId = u"u"_s, .psk = u"k"_s});
        auto json = parse(credentials.toJson());
        QStringList expected{builtInUrl()};
        expected += ServerFronts::list();
        expected.removeDuplicates();
        QCOMPARE(keysOf(json["control_plane"]), std::vector<std::string>{"urls"});
        QStringList urls;
        for (const auto &url : json["control_plane"]["urls"])
            urls.append(QString::fromStdString(url.get<std::string>()));
        QCOMPARE(urls, expected);

        QVERIFY(!parse(TunnelConfig({.userId = u"u"_s}).toJson()).contains("control_plane"));
        QVERIFY(!parse(TunnelConfig({.psk = u"k"_s}).toJson()).contains("control_plane"));

        TunnelConfig::setControlPlaneUrls({u"https://a.example"_s, u"https://b.example"_s});
        json = parse(credentials.toJson());
        QCOMPARE(json["control_plane"]["urls"].dump(),
                 std::string("[\"https://a.example\",\"https://b.example\"]"));
    }

    void effectiveUrlsTrimAndDropRepeats()
    {
        TunnelConfig::setControlPlaneUrls(
            {u"  https://a.example "_s, u"https://a.example"_s, u""_s, u"\thttps://a.example"_s});
        QCOMPARE(TunnelConfig::effectiveControlPlaneUrls(), QStringList{u"https://a.example"_s});
        TunnelConfig::setControlPlaneUrls({});
        QCOMPARE(TunnelConfig::effectiveControlPlaneUrls().value(0), builtInUrl().trimmed());
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        const auto original = fullConfig();
        const auto changed = original.copyWith({.killSwitch = false});
        QVERIFY(!changed.killSwitch());
        QCOMPARE(changed.splitTunnelCidrs(), original.splitTunnelCidrs());
        QCOMPARE(changed.splitTunnelDomains(), original.splitTunnelDomains());
        QCOMPARE(changed.splitTunnelMode(), original.splitTunnelMode());
        auto expected = original.toMap();
        expected["kill_switch"] = false;
        QCOMPARE(changed.toMap().dump(), expected.dump());
        QVERIFY(original.killSwitch());

        const auto all = original.copyWith({
            .disableIPv6 = true,
            .dnsUpstream = u"8.8.8.8:53"_s,
            .killSwitch = false,
            .splitTunnelCidrs = QStringList(),
            .splitTunnelDomains = QStringList{u"x.org"_s},
            .splitTunnelMode = u"exclude"_s,
            .strategies = std::vector<ordered_json>(),
            .systemKillSwitch = false,
            .tlsFingerprintOverride = QString(),
            .tokenDeviceId = u"dev-8"_s,
        });
        QVERIFY(all.disableIPv6());
        QCOMPARE(all.dnsUpstream(), u"8.8.8.8:53"_s);
        QVERIFY(all.splitTunnelCidrs().isEmpty());
        QCOMPARE(all.splitTunnelDomains(), QStringList{u"x.org"_s});
        QCOMPARE(all.splitTunnelMode(), u"exclude"_s);
        QVERIFY(all.strategies().empty());
        QVERIFY(!all.systemKillSwitch());
        QCOMPARE(all.tlsFingerprintOverride(), QString());
        QCOMPARE(all.tokenDeviceId(), u"dev-8"_s);
        QCOMPARE(all.server(), original.server());
        QCOMPARE(all.psk(), original.psk());
        QCOMPARE(all.tokenHops(), original.tokenHops());
    }

    void serverFrontsSplitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("one") << u"https://a"_s << QStringList{u"https://a"_s};
        QTest::newRow("trimmed, empties dropped, order kept")
            << u" https://b , ,https://a,,"_s << QStringList{u"https://b"_s, u"https://a"_s};
    }

    void serverFrontsSplitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(ServerFronts::split(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestTunnelConfig)
#include "tst_tunnel_config.moc"
