/*
 * Checks the short age text that humanDelta gives for a time stamp, using the English catalogue.
 * The rows give ages in seconds, counted back from a fixed noon, so the result does not depend on
 * the day of the run.
 */
#include "l10n/app_localizations.h"
#include "l10n/human_delta.h"
#include "l10n/locale_id.h"
#include "l10n/lookup_app_localizations.h"

#include <QTest>

class TestHumanDelta final : public QObject
{
    Q_OBJECT

private slots:
    void boundaries_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // A negative age puts the time stamp one hour after now.
        QTest::newRow("future") << qint64(-3600) << QStringLiteral("just now");
        QTest::newRow("now") << qint64(0) << QStringLiteral("just now");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("just now");
        QTest::newRow("1 min") << qint64(60) << QStringLiteral("1m ago");
        // Units are cut, not rounded: 3599 seconds are 59 whole minutes, and one second more makes
        // an hour.
        QTest::newRow("59 min 59 s") << qint64(3599) << QStringLiteral("59m ago");
        QTest::newRow("1 h") << qint64(3600) << QStringLiteral("1h ago");
        QTest::newRow("23 h 59 min") << qint64(86399) << QStringLiteral("23h ago");
        QTest::newRow("1 day") << qint64(86400) << QStringLiteral("1d ago");
        QTest::newRow("29 days 23 h") << qint64(30 * 86400 - 3600) << QStringLiteral("29d ago");
        // From 30 days on, the date of the time stamp itself.
        QTest::newRow("30 days") << qint64(30 * 86400) << QStringLiteral("2024-02-06");
        // 29 February 2024 lies in between, so going back to the same date takes 366 days.
        QTest::newRow("a year") << qint64(366 * 86400) << QStringLiteral("2023-03-07");
    }

    void boundaries()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const auto en = lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
        const QDateTime now(QDate(2024, 3, 7), QTime(12, 0));
        QCOMPARE(humanDelta(*en, now, now.addSecs(-secondsAgo)), expected);
    }

    void comparesInstantsWhateverTheZone()
    {
        const auto en = lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
        const QDateTime now = QDateTime(QDate(2024, 3, 7), QTime(12, 0), Qt::UTC);
        // Two hours before noon UTC is 10:00 UTC, written here as 15:00 at +05:00. Comparing the
        // clock readings instead of the instants would not give two hours.
        const QDateTime twoHoursAgo = now.addSecs(-7200).toOffsetFromUtc(5 * 3600);
        QCOMPARE(humanDelta(*en, now.toLocalTime(), twoHoursAgo), QStringLiteral("2h ago"));
    }
};

QTEST_GUILESS_MAIN(TestHumanDelta)
#include "tst_human_delta.moc"
