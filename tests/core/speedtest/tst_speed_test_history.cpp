/*
 * Checks how speed-test results are written to and read back from one preference key as a JSON
 * array. Results go in through _persistResult and come out through loadHistory, with preferences
 * in memory and a clock the test controls. The history is all or nothing when read: one entry of
 * the wrong type empties it, while missing fields are filled in. It is newest first, holds ten at
 * most and takes no failed results.
 */
#include "speedtest/speed_test_service.h"

#include "support/manual_clock.h"
#include "support/memory_preference_store.h"

#include <QTest>

using json = nlohmann::ordered_json;

namespace {

// Builds a result in which the number shows up nearly everywhere, so that a mixed-up entry or
// swapped field fails the comparison. For n = 3 the download is 3 with a peak of 3.5, the upload 6
// with a peak of 6.25, the latency 13, and the time three seconds after the given one.
SpeedTestResult result(int n, const QDateTime &at)
{
    SpeedTestSample s{double(n), n + 0.5, 2.0 * n, 2.0 * n + 0.25, 10.0 + n, 1.5, std::nullopt};
    return {at.addSecs(n), QStringLiteral("host%1").arg(n), QStringLiteral("host%1:443").arg(n), s};
}

// Gives a marker for a missing key, so that an absent history and an empty text cannot be confused
// in a comparison.
QString stored(const MemoryPreferenceStore &prefs)
{
    return prefs.string(SpeedTestService::historyKey).value_or(QStringLiteral("<absent>"));
}

} // namespace

class TestSpeedTestHistory final : public QObject
{
    Q_OBJECT

private slots:
    void recordsWriteTheirFixedForm()
    {
        SpeedTestResult r = result(0, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        r.sample = {12, 13.5, 1, 2, 3, 4, std::nullopt};
        // The text is compared whole, so key order counts as well. Whole figures keep their ".0",
        // milliseconds are padded to three digits, the time carries no zone, and the error key is
        // left out when there is no error.
        QCOMPARE(
            r.toJson().dump(),
            std::string(R"({"timestamp":"2026-03-04T05:06:07.089","server_label":"host0",)"
                        R"("server_address":"host0:443","sample":{"download_mbps":12.0,)"
                        R"("download_peak_mbps":13.5,"upload_mbps":1.0,"upload_peak_mbps":2.0,)"
                        R"("latency_ms":3.0,"jitter_ms":4.0}})"));
        QCOMPARE(SpeedTestSample::failure(QStringLiteral("boom")).toJson().value("error", ""),
                 std::string("boom"));
    }

    void readingEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("download");
        // Says whether the entry's time is expected to fall back to the clock's current time, as
        // it does when the stamp is missing or cannot be parsed.
        QTest::addColumn<bool>("stampIsReadTime");
        QTest::newRow("integer figure")
            << R"({"timestamp":"2026-01-02T03:04:05.000","sample":{"download_mbps":12}})" << true
            << 12.0 << false;
        QTest::newRow("no sample")
            << R"({"timestamp":"2026-01-02T03:04:05.000"})" << true << 0.0 << false;
        QTest::newRow("no time stamp")
            << R"({"sample":{"download_mbps":1.5}})" << true << 1.5 << true;
        QTest::newRow("unreadable time stamp")
            << R"({"timestamp":"yesterday"})" << true << 0.0 << true;
        QTest::newRow("microsecond digits")
            << R"({"timestamp":"2026-01-02T03:04:05.123456"})" << true << 0.0 << false;
        // From here on the rows hold a value of the wrong JSON type. Unlike a missing field, that
        // makes an entry unreadable.
        QTest::newRow("label is a number") << R"({"server_label":5})" << false << 0.0 << false;
        QTest::newRow("figure is text")
            << R"({"sample":{"latency_ms":"3"}})" << false << 0.0 << false;
        QTest::newRow("error is a number") << R"({"sample":{"error":1}})" << false << 0.0 << false;
        QTest::newRow("sample is no object") << R"({"sample":[1]})" << false << 0.0 << false;
        QTest::newRow("time stamp is a number") << R"({"timestamp":5})" << false << 0.0 << false;
    }
    void readingEntries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, readable);
        QFETCH(double, download);
        QFETCH(bool, stampIsReadTime);
        MemoryPreferenceStore prefs;
        ManualClock clock;
        // A valid entry goes in front of the one under test, so the unreadable rows show that it
        // is lost along with its bad neighbour.
        const QString good = QString::fromStdString(result(1, clock.now()).toJson().dump());
        QVERIFY(
            prefs.setString(SpeedTestService::historyKey,
                            QLatin1Char('[') + good + QLatin1Char(',') + entry + QLatin1Char(']')));
        SpeedTestService service(prefs, clock);
        const auto history = service.loadHistory();
        if (!readable) {
            QVERIFY(history.isEmpty()); // one bad entry spoils the whole history
            return;
        }
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0], result(1, clock.now()));
        QCOMPARE(history[1].sample.downloadMbps, download);
        QVERIFY(!history[1].sample.error);
        // Compares two truths: the time equals the clock's exactly when a fallback was expected.
        // This relies on the clock standing still between the load and this line.
        QCOMPARE(history[1].timestamp == clock.now(), stampIsReadTime);
    }

    void unreadableHistories_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not JSON") << "[{";
        QTest::newRow("not an array") << R"({"a":1})";
        QTest::newRow("element is no object") << "[1]";
    }
    void unreadableHistories()
    {
        QFETCH(QString, text);
        MemoryPreferenceStore prefs;
        ManualClock clock;
        QVERIFY(prefs.setString(SpeedTestService::historyKey, text));
        SpeedTestService service(prefs, clock);
        // Text that cannot be read counts as an empty history and raises no error.
        QVERIFY(service.loadHistory().isEmpty());
        // The next save replaces it.
        service._persistResult(result(3, clock.now()));
        QCOMPARE(service.loadHistory(), QList<SpeedTestResult>{result(3, clock.now())});
    }

    void newestFirstAtMostTen()
    {
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestService service(prefs, clock);
        for (int n = 1; n <= 11; ++n)
            service._persistResult(result(n, clock.now()));
        const auto history = service.loadHistory();
        // Eleven were saved, so the cap removes one: result 11 comes first and result 2 last, with
        // result 1 gone.
        QCOMPARE(history.size(), 10);
        QCOMPARE(history.first(), result(11, clock.now()));
        QCOMPARE(history.last(), result(2, clock.now())); // the oldest went
    }

    void errorResultsAreNotStored()
    {
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestService service(prefs, clock);
        service._persistResult(result(1, clock.now()));
        // The raw text is compared rather than the loaded list, so even a rewrite that changes
        // nothing but the form would be noticed.
        const QString before = stored(prefs);
        SpeedTestResult failed = result(2, clock.now());
        failed.sample =
            SpeedTestSample::failure(QStringLiteral("Exception: SOCKS5 no-auth not accepted"));
        service._persistResult(failed);
        QCOMPARE(stored(prefs), before);
    }

    void clearing()
    {
        MemoryPreferenceStore prefs;
        ManualClock clock;
        SpeedTestService service(prefs, clock);
        service._persistResult(result(1, clock.now()));
        service.clearHistory();
        // Clearing removes the key itself; it does not store an empty array.
        QVERIFY(!prefs.contains(SpeedTestService::historyKey));
        QVERIFY(service.loadHistory().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSpeedTestHistory)
#include "tst_speed_test_history.moc"
