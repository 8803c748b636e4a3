#include "routing/latency_store.h"

#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/string_list.h"

#include <QTest>

using json = nlohmann::ordered_json;

namespace {
std::vector<json> strategies(std::initializer_list<const char *> ids)
{
    std::vector<json> out;
    for (const char *id : ids)
        out.push_back(json{{"node_id", id}, {"transport", "tls"}});
    return out;
}

QStringList idsOf(const std::vector<json> &list)
{
    QStringList out;
    for (const auto &s : list)
        out.append(QString::fromStdString(s.value("node_id", std::string("-"))));
    return out;
}
} // namespace

class TestLatencyStore final : public QObject
{
    Q_OBJECT

private slots:
    void freshnessIsTwelveHoursInclusive()
    {
        ManualClock clock;
        LatencyStore store(clock);
        QVERIFY(!store.hasMeasurements());
        QVERIFY(!store.latencyFor(QStringLiteral("a")));

        store.record(QStringLiteral("a"), 42);
        clock.advance(LatencyStore::freshForMs);
        QCOMPARE(store.latencyFor(QStringLiteral("a")), std::optional<qint64>(42));
        QVERIFY(store.hasMeasurements());
        clock.advance(1);
        QVERIFY(!store.latencyFor(QStringLiteral("a")));
        QVERIFY(!store.hasMeasurements());

        // A clock set back before the measurement still counts as fresh.
        clock.advance(-LatencyStore::freshForMs - 60'000);
        QCOMPARE(store.latencyFor(QStringLiteral("a")), std::optional<qint64>(42));
    }

    void failedProbeHidesEarlierValue()
    {
        ManualClock clock;
        LatencyStore store(clock);
        store.record(QStringLiteral("a"), 30);
        store.record(QStringLiteral("a"), -1);
        QVERIFY(!store.latencyFor(QStringLiteral("a")));
        QVERIFY(!store.hasMeasurements());
    }

    void orderedIsStableByLatency()
    {
        ManualClock clock;
        LatencyStore store(clock);
        store.record(QStringLiteral("B"), 80);
        store.record(QStringLiteral("C"), 40);
        store.record(QStringLiteral("D"), 80);
        store.record(QStringLiteral("E"), -1);
        const auto input = strategies({"A", "B", "C", "D", "E"});
        const auto out = store.ordered(input);
        QCOMPARE(idsOf(out), strings({"C", "B", "D", "A", "E"}));
        QCOMPARE(idsOf(input), strings({"A", "B", "C", "D", "E"})); // input untouched
        QVERIFY(out.front() == input[2]);                           // the same objects

        QVERIFY(store.ordered({}).empty());
        QCOMPARE(idsOf(store.ordered(strategies({"x", "y"}))), strings({"x", "y"}));

        // No "node_id" looks up the empty id; a non-string one fails the call.
        std::vector<json> noId{json{{"transport", "tls"}}, json{{"node_id", "C"}}};
        QCOMPARE(idsOf(store.ordered(noId)), strings({"C", "-"}));
        std::vector<json> bad{json{{"node_id", 7}}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.ordered(bad));
    }

    void persistsWholeStoreAfterEachRecord()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        MemoryPreferenceStore prefs;
        LatencyStore store(clock, &prefs);
        store.record(QStringLiteral("n1"), 80);
        QCOMPARE(prefs.string(QStringLiteral("node_latency_ms")).value_or(QString()),
                 QStringLiteral(R"({"n1":{"ms":80,"at":"2026-03-04T05:06:07.089"}})"));
        clock.advance(1000);
        store.record(QStringLiteral("n2"), -1);
        store.record(QStringLiteral("n1"), 12);
        QCOMPARE(prefs.string(QStringLiteral("node_latency_ms")).value_or(QString()),
                 QStringLiteral(R"({"n1":{"ms":12,"at":"2026-03-04T05:06:08.089"},)"
                                R"("n2":{"ms":-1,"at":"2026-03-04T05:06:08.089"}})"));

        // A failing store is swallowed; the previous text stays.
        prefs.failAll = true;
        store.record(QStringLiteral("n3"), 5);
        QVERIFY(!prefs.string(QStringLiteral("node_latency_ms"))->contains(u"n3"));

        // A new run starts empty although the key is still there.
        LatencyStore restarted(clock, &prefs);
        QVERIFY(!restarted.hasMeasurements());
    }
};

QTEST_GUILESS_MAIN(TestLatencyStore)
#include "tst_latency_store.moc"
