/*
 * Drives the PIN set-up steps without a window. A table of first entries shows what next()
 * accepts, and one longer walk covers the confirming step. next() either moves from enter to
 * confirm or stays and reports a format error; confirm() then gives the PIN back only when it
 * equals the first entry.
 */
#include "screens/settings/pin_setup_flow.h"

#include <QTest>

using Step = PinSetupFlow::Step;
using Error = PinSetupFlow::Error;

class TestPinSetupFlow final : public QObject
{
    Q_OBJECT

private slots:
    void firstEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("four digits") << "1234" << true;
        QTest::newRow("six digits") << "123456" << true;
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("a letter") << "12a4" << false;
        QTest::newRow("a space") << "12 34" << false;
        // Four characters that are digits in another script: the length is right, yet only 0 to 9
        // count.
        QTest::newRow("other digits") << QString::fromUtf8("۱۲۳۴") << false;
        QTest::newRow("empty") << "" << false;
    }
    void firstEntry()
    {
        QFETCH(QString, entry);
        QFETCH(bool, accepted);
        PinSetupFlow flow;
        flow.next(entry);
        QCOMPARE(flow.step(), accepted ? Step::confirm : Step::enter);
        QCOMPARE(flow.error(), accepted ? Error::none : Error::format);
        // For a refused entry confirm() must give nothing, even for the same text; for an accepted
        // one this line passes either way.
        QVERIFY(!flow.confirm(entry) || accepted);
    }

    void confirmation()
    {
        PinSetupFlow flow;
        flow.next(QStringLiteral("12a"));
        QCOMPARE(flow.error(), Error::format);
        // A good entry clears the earlier format error, so the same flow can go on.
        flow.next(QStringLiteral("2468"));
        QCOMPARE(flow.error(), Error::none);
        QCOMPARE(flow.step(), Step::confirm);

        QCOMPARE(flow.confirm(QStringLiteral("2469")), std::nullopt);
        QCOMPARE(flow.error(), Error::mismatch);
        QCOMPARE(flow.step(), Step::confirm);
        // Exactly equal: no trimming, no reading of other digits.
        QCOMPARE(flow.confirm(QStringLiteral("2468 ")), std::nullopt);
        // Two failed confirmations leave the first entry as it was, so the user can retry without
        // going back.
        QCOMPARE(flow.firstEntry(), QStringLiteral("2468"));

        QCOMPARE(flow.confirm(QStringLiteral("2468")),
                 std::optional<QString>(QStringLiteral("2468")));
        QCOMPARE(flow.error(), Error::none);
    }
};

QTEST_GUILESS_MAIN(TestPinSetupFlow)
#include "tst_pin_setup_flow.moc"
