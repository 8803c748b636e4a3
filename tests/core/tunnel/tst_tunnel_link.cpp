#include "tunnel/tunnel_link.h"

#include <QTest>

class TestTunnelLink final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheLink_data()
    {
        QTest::addColumn<QString>("link");
        // server|userId|psk|transport|sni|fingerprint|trafficProfile|dnsUpstream
        QTest::addColumn<QString>("fields");
        const QString sni = tunnelDefaultSni.toString();
        QTest::newRow("user id and key, no port, no query")
            << "tavrin://user-1:s3cr3t@203.0.113.5"
            << QStringLiteral("203.0.113.5:443|user-1|s3cr3t|tls|%1|chrome|browsing|1.1.1.1:53")
                   .arg(sni);
        QTest::newRow("no colon, port, empty sni")
            << "tavrin://abc@host.test:8443?tr=obfs&sni="
            << "host.test:8443|abc||obfs||chrome|browsing|1.1.1.1:53";
        QTest::newRow("three parts: first and last")
            << "tavrin://a:b:c@h.test"
            << QStringLiteral("h.test:443|a|c|tls|%1|chrome|browsing|1.1.1.1:53").arg(sni);
        QTest::newRow("port 0 is 443")
            << "tavrin://u:k@h.test:0"
            << QStringLiteral("h.test:443|u|k|tls|%1|chrome|browsing|1.1.1.1:53").arg(sni);
        QTest::newRow("every parameter, percent-decoded, others ignored")
            << "tavrin://u:k@h.test:9?tr=ws&sni=a%2Eb.test&fp=firefox&tp=video&dns=9.9.9.9%3A53&x=1"
            << "h.test:9|u|k|ws|a.b.test|firefox|video|9.9.9.9:53";
        QTest::newRow("user-info kept as written")
            << "tavrin://us%40er:k%2Fey@h.test"
            << QStringLiteral("h.test:443|us%40er|k%2Fey|tls|%1|chrome|browsing|1.1.1.1:53")
                   .arg(sni);
        QTest::newRow("scheme in capitals")
            << "TAVRIN://u:k@h.test"
            << QStringLiteral("h.test:443|u|k|tls|%1|chrome|browsing|1.1.1.1:53").arg(sni);
        QTest::newRow("no user-info, empty host")
            << "tavrin://" << QStringLiteral(":443|||tls|%1|chrome|browsing|1.1.1.1:53").arg(sni);
    }
    void readsTheLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, fields);
        const TunnelLinkRead read = TunnelLink::read(link);
        QCOMPARE(int(read.outcome), int(TunnelLinkRead::Outcome::config));
        QVERIFY(read.config);
        const auto &f = read.config->fields();
        const QString got =
            QStringList{f.server,      f.userId,         f.psk,        f.transport, f.sni,
                        f.fingerprint, f.trafficProfile, f.dnsUpstream}
                .join(u'|');
        QCOMPARE(got, fields);
        // The rest keeps the record's defaults.
        const TunnelConfig::Fields defaults;
        QCOMPARE(f.listen, defaults.listen);
        QCOMPARE(f.rotationThresholdKb, 64);
        QVERIFY(f.disableIPv6 && !f.killSwitch && !f.systemKillSwitch);
        QCOMPARE(f.splitTunnelMode, QStringLiteral("exclude"));
    }

    void refusesOtherTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outcome");
        const int other = int(TunnelLinkRead::Outcome::otherScheme);
        const int unreadable = int(TunnelLinkRead::Outcome::unreadable);
        QTest::newRow("sign-in link without a nonce") << "tavrin-login://?x=1" << other;
        QTest::newRow("hand-off") << "tavrin-handoff://abc" << other;
        QTest::newRow("web link") << "https://example.test/" << other;
        QTest::newRow("port not a number") << "tavrin://u:k@h.test:80a" << unreadable;
    }
    void refusesOtherTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, outcome);
        const TunnelLinkRead read = TunnelLink::read(text);
        QCOMPARE(int(read.outcome), outcome);
        QVERIFY(!read.config);
        QCOMPARE(read.error.isEmpty(), outcome != int(TunnelLinkRead::Outcome::unreadable));
    }
};

QTEST_GUILESS_MAIN(TestTunnelLink)
#include "tst_tunnel_link.moc"
