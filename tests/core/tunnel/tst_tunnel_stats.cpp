#include "tunnel/connection_test_result.h"
#include "tunnel/tunnel_stats.h"
#include "util/record_format_error.h"

#include <QLocale>
#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

class TestTunnelStats final : public QObject
{
    Q_OBJECT

private slots:
    void emptyObjectGivesNeutralFrame()
    {
        const auto stats = TunnelStats::fromJson(ordered_json::object());
        QCOMPARE(stats.bytesUp, 0);
        QCOMPARE(stats.bytesDown, 0);
        QVERIFY(!stats.connected);
        QCOMPARE(stats.connState, u"disconnected"_s);
        QVERIFY(!stats.killSwitch);
        QVERIFY(!stats.killSwitchArmed);
        QCOMPARE(stats.killSwitchError, QString());
        QCOMPARE(stats.transport, QString());
    }

    void fullFrame()
    {
        const auto stats = TunnelStats::fromJson(ordered_json::parse(R"({
            "bytes_up": 5000000000, "bytes_down": 12, "connected": true,
            "conn_state": "reconnecting", "kill_switch": true, "kill_switch_armed": false,
            "kill_switch_error": "нет доступа", "transport": "obfs",
            "active_streams": 3, "connection_count": 1, "uptime_seconds": 12,
            "strategy_switches": 0, "active_strategy": "s1"})"));
        QCOMPARE(stats.bytesUp, Q_INT64_C(5000000000));
        QCOMPARE(stats.bytesDown, 12);
        QVERIFY(stats.connected);
        QCOMPARE(stats.connState, u"reconnecting"_s);
        QVERIFY(stats.killSwitch);
        QCOMPARE(stats.killSwitchError, u"нет доступа"_s);
        QCOMPARE(stats.transport, u"obfs"_s);
    }

    void nullsTakeDefaults()
    {
        const auto stats = TunnelStats::fromJson(
            ordered_json::parse(R"({"kill_switch_error":null,"conn_state":null,"bytes_up":null})"));
        QCOMPARE(stats.killSwitchError, QString());
        QCOMPARE(stats.connState, u"disconnected"_s);
        QCOMPARE(stats.bytesUp, 0);
    }

    void wrongTypesAreErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("text byte count") << uR"({"bytes_up":"5"})"_s;
        QTest::newRow("fractional byte count") << uR"({"bytes_down":1.5})"_s;
        QTest::newRow("text in bool") << uR"({"connected":"true"})"_s;
        QTest::newRow("number in text") << uR"({"conn_state":1})"_s;
        QTest::newRow("unused counter as text") << uR"({"uptime_seconds":"12"})"_s;
        QTest::newRow("unused counter fractional") << uR"({"active_streams":2.5})"_s;
        QTest::newRow("unused strategy as number") << uR"({"active_strategy":3})"_s;
        QTest::newRow("not an object") << uR"([])"_s;
    }

    void wrongTypesAreErrors()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 TunnelStats::fromJson(ordered_json::parse(json.toStdString())));
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("negative") << qint64(-5) << u"-5 B"_s;
        QTest::newRow("just below KB") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("1 KB") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("1.5 KB") << qint64(1536) << u"1.5 KB"_s;
        QTest::newRow("rounds up below MB") << qint64(1048575) << u"1024.0 KB"_s;
        QTest::newRow("rounds, not cuts") << qint64(1996) << u"1.9 KB"_s;
        QTest::newRow("1 MB") << qint64(1048576) << u"1.0 MB"_s;
        QTest::newRow("rounds up below GB") << qint64(1073741823) << u"1024.0 MB"_s;
        QTest::newRow("1 GB") << qint64(1073741824) << u"1.00 GB"_s;
        QTest::newRow("2.5 GB") << qint64(2684354560) << u"2.50 GB"_s;
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(TunnelStats::formatBytes(bytes), text);
    }

    void formatBytesIgnoresTheLanguage()
    {
        const auto saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const auto stats = TunnelStats::fromJson(ordered_json::parse(R"({"bytes_up":1536})"));
        QCOMPARE(stats.formattedUp(), u"1.5 KB"_s);
        QCOMPARE(stats.formattedDown(), u"0 B"_s);
        QLocale::setDefault(saved);
    }

    void connectionTestResult_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("latency");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("latency only")
            << uR"({"latency_ms":42})"_s << 42 << std::optional<QString>();
        QTest::newRow("error only")
            << uR"({"error":"refused"})"_s << -1 << std::optional<QString>(u"refused"_s);
        QTest::newRow("null members")
            << uR"({"latency_ms":null,"error":null})"_s << -1 << std::optional<QString>();
        QTest::newRow("error of another type") << uR"({"latency_ms":7,"error":{"code":3}})"_s << 7
                                               << std::optional<QString>(uR"({"code":3})"_s);
        QTest::newRow("empty error")
            << uR"({"latency_ms":7,"error":""})"_s << 7 << std::optional<QString>(QString());
    }

    void connectionTestResult()
    {
        QFETCH(QString, json);
        QFETCH(int, latency);
        QFETCH(std::optional<QString>, error);
        const auto result = ConnectionTestResult::fromJson(ordered_json::parse(json.toStdString()));
        QCOMPARE(result.latencyMs, latency);
        QCOMPARE(result.error, error);
    }

    void connectionTestResultRejectsFractionalLatency()
    {
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatError,
            ConnectionTestResult::fromJson(ordered_json::parse(R"({"latency_ms":1.5})")));
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatError,
            ConnectionTestResult::fromJson(ordered_json::parse(R"({"latency_ms":"3"})")));
    }
};

QTEST_GUILESS_MAIN(TestTunnelStats)
#include "tst_tunnel_stats.moc"
