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

    void persistsTheWholeStoreAtMostOnceASecond()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        MemoryPreferenceStore prefs;
        LatencyStore store(clock, &prefs);
        const auto persisted = [&prefs] {
            return prefs.string(QStringLiteral("node_latency_ms")).value_or(QString());
        };
        // The first measurement is written at once, those within the next second wait for the
        // flush or for the next measurement after it.
        store.record(QStringLiteral("n1"), 80);
        QCOMPARE(persisted(), QStringLiteral(R"({"n1":{"ms":80,"at":"2026-03-04T05:06:07.089"}})"));
        clock.advance(999);
        store.record(QStringLiteral("n2"), -1);
        QCOMPARE(persisted(), QStringLiteral(R"({"n1":{"ms":80,"at":"2026-03-04T05:06:07.089"}})"));
        store.flush();
        QCOMPARE(persisted(), QStringLiteral(R"({"n1":{"ms":80,"at":"2026-03-04T05:06:07.089"},)"
                                             R"("n2":{"ms":-1,"at":"2026-03-04T05:06:08.088"}})"));
        clock.advance(1000);
        store.record(QStringLiteral("n1"), 12);
        QCOMPARE(persisted(), QStringLiteral(R"({"n1":{"ms":12,"at":"2026-03-04T05:06:09.088"},)"
                                             R"("n2":{"ms":-1,"at":"2026-03-04T05:06:08.088"}})"));
        // A clock set back writes at once; an unwritten measurement goes out with the store.
        clock.advance(-5000);
        store.record(QStringLiteral("n2"), 3);
        QVERIFY(persisted().contains(u"\"n2\":{\"ms\":3"));
        {
            LatencyStore last(clock, &prefs);
            last.record(QStringLiteral("z1"), 1);
            last.record(QStringLiteral("z2"), 2);
            QVERIFY(!persisted().contains(u"z2"));
        }
        QVERIFY(persisted().contains(u"z2"));
        store.flush(); // nothing unwritten: the last store's text stays
        QVERIFY(persisted().contains(u"z2"));

        // A failing store is swallowed; the previous text stays.
        prefs.failAll = true;
        clock.advance(10000);
        store.record(QStringLiteral("n3"), 5);
        QVERIFY(!prefs.string(QStringLiteral("node_latency_ms"))->contains(u"n3"));

        // Ids are JSON-escaped in the text, and a re-measured id keeps its first place.
        prefs.failAll = false;
        store.record(QStringLiteral("q\"\\ü"), 7);
        store.record(QStringLiteral("n2"), 9);
        store.flush();
        const auto parsed = json::parse(persisted().toStdString());
        QCOMPARE(parsed.size(), size_t(4));
        QCOMPARE(parsed.at("q\"\\\u00fc").at("ms").get<int>(), 7);
        QCOMPARE(QString::fromStdString(parsed.begin().key()), QStringLiteral("n1"));
        QCOMPARE(parsed.at("n2").at("ms").get<int>(), 9);

        // A new run starts empty although the key is still there.
        LatencyStore restarted(clock, &prefs);
        QVERIFY(!restarted.hasMeasurements());
    }
};

QTEST_GUILESS_MAIN(TestLatencyStore)
#include "tst_latency_store.moc"
