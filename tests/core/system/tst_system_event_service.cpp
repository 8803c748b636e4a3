/*
 * Checks how SystemEventService derives events from two sources: calls the host makes over a named
 * HostChannel, and a heartbeat that reports a wake when too much time lies between two ticks.
 * Fixture ties channel, manual clock, service and signal spy together, so a test moves time by
 * hand and reads the events from the spy. The service's log messages are compared too, by reading
 * the client log file and then deleting it.
 */
#include "platform/host_channel.h"
#include "system/client_log.h"
#include "system/system_event_service.h"

#include "support/manual_clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestSystemEventService final : public QObject
{
    Q_OBJECT

private:
    // The declaration order matters: the service is built from the channel and the clock, and the
    // spy from the service, and they are torn down in reverse. The channel itself is looked up by
    // name and is not owned by the fixture.
    struct Fixture
    {
        HostChannel &channel = HostChannel::named(QStringLiteral("test/system"));
        ManualClock clock;
        // The clock is manual, so the timer only paces the ticks; the gap rule stays 30 s.
        SystemEventService service{channel, clock, SystemEventTimings{5ms, 30s}};
        QSignalSpy spy{&service, &SystemEventService::event};
        QList<SystemEvent> events() const
        {
            QList<SystemEvent> out;
            for (const auto &args : spy)
                out.append(args.at(0).value<SystemEvent>());
            return out;
        }
    };

    QTemporaryDir m_appData;

    // The messages logged since the last call, without their time stamps.
    QStringList takeLoggedMessages()
    {
        ClientLog::flush();
        const auto path = clientLogPath();
        if (!path)
            return {};
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList messages;
        // The time stamp contains no space, so everything after the first one is the message.
        for (const auto &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            messages.append(line.section(u' ', 1));
        file.close();
        // Removing the file is what limits the next call to newer messages.
        file.remove();
        return messages;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_appData.isValid());
        qputenv("XDG_DATA_HOME", m_appData.path().toUtf8());
        qputenv("LOCALAPPDATA", m_appData.path().toUtf8());
    }

    // Called for its side effect: lines logged by an earlier test must not show up in this one.
    void init() { takeLoggedMessages(); }

    void heartbeatGapRule_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("wakes");
        QTest::newRow("10 s") << qint64(10'000) << 0;
        // The gap has to exceed the limit, so 30,000 ms is still an ordinary pause and only the 31
        // s row fires.
        QTest::newRow("exactly 30 s") << qint64(30'000) << 0;
        QTest::newRow("31 s") << qint64(31'000) << 1;
    }

    void heartbeatGapRule()
    {
        QFETCH(qint64, gapMs);
        QFETCH(int, wakes);
        Fixture f;
        f.clock.advance(gapMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.spy.count() >= wakes, 500);
        // With no wake expected the condition above holds at once, so this wait is what gives an
        // unwanted one its chance. It spans several 5 ms ticks and would also reveal a second wake
        // for the same gap.
        QTest::qWait(20);
        QCOMPARE(f.spy.count(), wakes);
        const QString gapLine = QStringLiteral("[system_events] heartbeat gap 0:00:31.000000 > "
                                               "0:00:30.000000 — firing wake");
        QCOMPARE(takeLoggedMessages().contains(gapLine), wakes == 1);
    }

    void gapLineFormat()
    {
        QCOMPARE(SystemEventService::formatDuration(30'000), QStringLiteral("0:00:30.000000"));
        // 3,723,004 ms is 1 h, 2 min, 3 s and 4 ms. Hours are not padded, and the fraction has six
        // digits although the input is in milliseconds, so 4 ms reads .004000.
        QCOMPARE(SystemEventService::formatDuration(3'723'004), QStringLiteral("1:02:03.004000"));
    }

    void hostCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<SystemEvent>>("expected");
        QTest::newRow("wake") << QStringLiteral("wake") << QList<SystemEvent>{SystemEvent::wake};
        QTest::newRow("activation")
            << QStringLiteral("didBecomeActive") << QList<SystemEvent>{SystemEvent::foreground};
        QTest::newRow("sleep") << QStringLiteral("willSleep")
                               << QList<SystemEvent>{SystemEvent::willSleep};
        // This call and the unknown one below raise no event, yet they are answered and logged
        // like the others.
        QTest::newRow("extension state")
            << QStringLiteral("systemExtensionState") << QList<SystemEvent>{};
        QTest::newRow("unknown") << QStringLiteral("somethingElse") << QList<SystemEvent>{};
    }

    void hostCalls()
    {
        QFETCH(QString, method);
        QFETCH(QList<SystemEvent>, expected);
        Fixture f;
        const QVariant answer =
            f.channel.invokeMethod(method, QVariantList{1, QStringLiteral("a")});
        QVERIFY(answer.isValid()); // every call is answered with an empty success
        QVERIFY(answer.isNull());
        QCOMPARE(f.events(), expected);

        QStringList logged{QStringLiteral("[system_events] native event: ") + method};
        // The extension state gets a second line with its arguments as compact JSON. The whole
        // list is compared, so a stray heartbeat line would fail the test too.
        if (method == u"systemExtensionState")
            logged.append(QStringLiteral("[system_events] system extension state: [1,\"a\"]"));
        QCOMPARE(takeLoggedMessages(), logged);
    }

    void aDestroyedServiceLeavesTheChannel()
    {
        auto &channel = HostChannel::named(QStringLiteral("test/system"));
        {
            // The inner scope destroys the service while the channel lives on under its name.
            Fixture f;
            QVERIFY(channel.hasHandler());
        }
        QVERIFY(!channel.hasHandler());
        // Without a handler the answer is invalid, which differs from the valid but null success
        // that hostCalls expects.
        QVERIFY(!channel.invokeMethod(QStringLiteral("wake")).isValid());
    }

    void hostWakeResetsTheHeartbeat()
    {
        Fixture f;
        // No event loop runs before the host's wake, so the heartbeat cannot tick and see these 40
        // s. Measured from the start, the later ticks would find a gap of 50 s and fire a second
        // wake; measured from the host's wake it is 10 s, within the limit, so a single event
        // remains.
        f.clock.advance(40'000);
        f.channel.invokeMethod(QStringLiteral("wake"));
        f.clock.advance(10'000);
        QTest::qWait(30);
        QCOMPARE(f.events(), QList<SystemEvent>{SystemEvent::wake});
    }
};

QTEST_GUILESS_MAIN(TestSystemEventService)
#include "tst_system_event_service.moc"
