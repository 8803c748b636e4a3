#include "native/core_call_error.h"
#include "native/core_console.h"
#include "native/stats_frame_stream.h"
#include "native/tavrin_bridge.h"
#include "native/tavrin_ffi.h"

#include "support/await_task.h"
#include "support/stub_core.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One command of the bridge, run to completion; a failure of the call is raised.
struct Command
{
    // Serves both as the data row's tag and as the key for commandNamed, so it must be unique in
    // the table.
    const char *name;
    // The key under which the stub scripts the answer and journals the call.
    const char *exportName;
    // True when the export is expected to run off the main thread.
    bool onWorker;
    // Decides how a NULL answer must surface: true means an exception out of run, false means an
    // error text in its result.
    bool failureReachesCaller;
    std::function<TavrinBridge::CommandResult()> run;
};

// Built on first use and shared by all start calls. The expected console line and JSON prefix in
// later tests repeat this server address, so they change together.
const TunnelConfig &sampleConfig()
{
    static const TunnelConfig config({.server = u"127.0.0.1:9"_s, .userId = u"u"_s});
    return config;
}

// The two start commands run on a worker yet hand a failed call back as text, while the other
// worker commands raise it. The last three run on the calling thread and also answer with text. A
// new command needs only an entry here to be covered by commandConventions.
const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        {"startDesktopVPN", "TavrinStartDesktopVPN", true, false,
         [] {
             return awaitTask(TavrinBridge::startDesktopVPN(sampleConfig()));
         }},
        {"startTunnel", "TavrinStartTunnel", true, false,
         [] {
             return awaitTask(TavrinBridge::startTunnel(sampleConfig()));
         }},
        {"stopTunnel", "TavrinStopTunnel", true, true,
         [] {
             return awaitTask(TavrinBridge::stopTunnel());
         }},
        {"setKillSwitch", "TavrinSetKillSwitch", true, true,
         [] {
             return awaitTask(TavrinBridge::setKillSwitch(true));
         }},
        {"setDnsUpstream", "TavrinSetDNSUpstream", true, true,
         [] {
             return awaitTask(TavrinBridge::setDnsUpstream(u"9.9.9.9:53"_s));
         }},
        {"installAutostart", "TavrinInstallAutostart", true, true,
         [] {
             return awaitTask(TavrinBridge::installAutostart());
         }},
        {"uninstallAutostart", "TavrinUninstallAutostart", true, true,
         [] {
             return awaitTask(TavrinBridge::uninstallAutostart());
         }},
        {"setPolicyCategoryEnabled", "TavrinSetPolicyCategoryEnabled", true, true,
         [] {
             return awaitTask(TavrinBridge::setPolicyCategoryEnabled(u"ads"_s, false));
         }},
        {"verifyConfig", "TavrinVerifyConfig", false, false,
         [] {
             return TavrinBridge::verifyConfig(u"{}"_s);
         }},
        {"updateStrategies", "TavrinUpdateStrategies", false, false,
         [] {
             return TavrinBridge::updateStrategies(u"[]"_s);
         }},
        {"setUserPolicyOverlay", "TavrinSetUserPolicyOverlay", false, false,
         [] {
             return TavrinBridge::setUserPolicyOverlay(true, u"[]"_s);
         }},
    };
    return all;
}

// The reference points into the static table, so it stays valid for the whole run. A name without
// an entry ends the process through qFatal, which is why no return follows the loop.
const Command &commandNamed(const QString &name)
{
    for (const auto &command : commands()) {
        if (name == QLatin1StringView(command.name))
            return command;
    }
    qFatal("unknown command");
}

} // namespace

class TestTavrinBridge final : public QObject
{
    Q_OBJECT

    StubCore m_stub;
    // Filled by the sink that initTestCase installs. A test that checks for silence relies on it
    // being empty beforehand.
    QStringList m_console;

    // Looks only at the latest journal entry of the export. An export with no entry gives false,
    // the same answer as a call made on a worker.
    bool lastCallOnMainThread(const QString &exportName)
    {
        const auto calls = m_stub.journal(exportName);
        return !calls.isEmpty() && calls.last()[u"main"_s].toBool();
    }

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs against a stub
    // that did not load. The sink captures this object and therefore has to be removed in
    // cleanupTestCase.
    void initTestCase()
    {
        QVERIFY2(m_stub.isLoaded(), qPrintable(m_stub.loadError()));
        CoreConsole::setSinkForTests([this](const QString &line) { m_console.append(line); });
    }

    // Qt Test calls this before each test function and also before each data row. The rows of
    // probeChoice expect exactly one journal entry, which holds only because the journal starts
    // empty every time.
    void init()
    {
        m_stub.reset();
        m_stub.setMainThread();
        m_console.clear();
    }

    void cleanupTestCase() { CoreConsole::setSinkForTests({}); }

    void commandConventions_data()
    {
        QTest::addColumn<QString>("command");
        for (const auto &command : commands())
            QTest::newRow(command.name) << QString::fromLatin1(command.name);
    }

    // Runs one command three times, with an empty answer, an error text and NULL, since those are
    // the cases the convention tells apart.
    void commandConventions()
    {
        QFETCH(QString, command);
        const auto &c = commandNamed(command);
        const auto exportName = QString::fromLatin1(c.exportName);
        const auto cyrillic = u"Ошибка: туннель не запущен"_s;

        // An empty text from the core means success and becomes nullopt, not an optional holding
        // an empty string.
        m_stub.scriptResult(exportName, QString());
        QCOMPARE(c.run(), std::nullopt);
        QCOMPARE(lastCallOnMainThread(exportName), !c.onWorker);

        // Cyrillic text takes more than one byte per letter in UTF-8, so a conversion through
        // Latin-1 anywhere on the way would change it and fail the comparison.
        m_stub.scriptResult(exportName, cyrillic);
        QCOMPARE(c.run(), std::optional<QString>(cyrillic));

        m_stub.scriptNull(exportName);
        const auto nullText = exportName + u" returned NULL";
        if (c.failureReachesCaller) {
            // Caught by hand because the message is compared too, not just the exception type.
            // QFAIL returns from the test, so a call that raises nothing cannot pass unnoticed.
            try {
                c.run();
                QFAIL("the failure must reach the caller");
            } catch (const std::exception &e) {
                QCOMPARE(QString::fromUtf8(e.what()), nullText);
            }
        } else {
            const auto result = c.run();
            QVERIFY(result.has_value());
            // Only the end is compared because a command may put its own words in front, as
            // verifyConfig does.
            QVERIFY2(result->endsWith(nullText), qPrintable(*result));
        }
        // Checked last so that it covers all three answers, the NULL one included.
        QCOMPARE(m_stub.counters().outstanding, 0);
    }

    // The byte FF can never occur in valid UTF-8, so decoding fails although the export did return
    // something. The error text names the export and carries the prefix that verifyConfig adds.
    void verifyConfigWrapsTheCallFailure()
    {
        m_stub.scriptBytes(u"TavrinVerifyConfig"_s, u"ff"_s);
        QCOMPARE(
            TavrinBridge::verifyConfig(u"{}"_s),
            u"config signature could not be checked: TavrinVerifyConfig returned malformed UTF-8"_s);
        // The bridge method takes one text but the export receives two arguments, and the second
        // must read as an empty string.
        const auto args = m_stub.journal(u"TavrinVerifyConfig"_s).last()[u"args"_s].toArray();
        QCOMPARE(args.size(), 2);
        QCOMPARE(args.at(1).toString(), QString());
    }

    // startTunnel prints one line before the call and one with its result. The config names no
    // transport, and the line shows tls for it.
    void startTunnelConsoleLines()
    {
        m_stub.scriptResult(u"TavrinStartTunnel"_s, u"bind failed"_s);
        QCOMPARE(awaitTask(TavrinBridge::startTunnel(sampleConfig())), u"bind failed"_s);
        QCOMPARE(m_console,
                 (QStringList{u"[tavrin-ffi] startTunnel called with: 127.0.0.1:9 transport=tls"_s,
                              u"[tavrin-ffi] startTunnel result: \"bind failed\""_s}));

        // Dropping the startTunnel lines first lets the last check prove that startDesktopVPN
        // prints nothing, even when the core answers with an error.
        m_console.clear();
        m_stub.scriptResult(u"TavrinStartDesktopVPN"_s, u"no"_s);
        awaitTask(TavrinBridge::startDesktopVPN(sampleConfig()));
        QVERIFY(m_console.isEmpty());
    }

    void startPassesTheCoreJson()
    {
        TunnelConfig::setPolicyAccessToken(u"token-1"_s);
        m_stub.scriptResult(u"TavrinStartTunnel"_s, QString());
        awaitTask(TavrinBridge::startTunnel(sampleConfig()));
        // The token is static state of TunnelConfig. It is cleared before the checks because a
        // failed QVERIFY leaves the function at once and would carry the token into later tests.
        TunnelConfig::setPolicyAccessToken({});
        const auto json = m_stub.journal(u"TavrinStartTunnel"_s).last()[u"args"_s][0].toString();
        // The server key has to come first in the JSON, since the comparison is made on the start
        // of the text.
        QVERIFY2(json.startsWith(u"{\"server\":\"127.0.0.1:9\""), qPrintable(json));
        QVERIFY(json.contains(u"\"policy_access_token\""));
    }

    // Text from the core comes back unchanged, without being parsed or reformatted. The two policy
    // queries run on a worker and are awaited, while the plain getters run on the calling thread.
    void queriesPassTextThrough()
    {
        const auto status = uR"({"active":true,"reason":"","categories":[{"code":"ads"}]})"_s;
        m_stub.scriptResult(u"TavrinGetPolicyStatus"_s, status);
        QCOMPARE(awaitTask(TavrinBridge::getPolicyStatus()), status);
        QVERIFY(!lastCallOnMainThread(u"TavrinGetPolicyStatus"_s));

        m_stub.scriptResult(u"TavrinGetPolicyCategoryRules"_s, u"{\"rules\":[]}"_s);
        QCOMPARE(awaitTask(TavrinBridge::getPolicyCategoryRules(u"ads"_s)), u"{\"rules\":[]}"_s);
        QVERIFY(!lastCallOnMainThread(u"TavrinGetPolicyCategoryRules"_s));

        m_stub.scriptResult(u"TavrinGetListenAddr"_s, u"127.0.0.1:10800"_s);
        QCOMPARE(TavrinBridge::getListenAddr(), u"127.0.0.1:10800"_s);
        QVERIFY(lastCallOnMainThread(u"TavrinGetListenAddr"_s));

        m_stub.scriptResult(u"TavrinGetConnectionState"_s, u"reconnecting"_s);
        QCOMPARE(TavrinBridge::getConnectionState(), u"reconnecting"_s);
        QVERIFY(lastCallOnMainThread(u"TavrinGetConnectionState"_s));

        m_stub.scriptInt(u"TavrinIsAutostartInstalled"_s, 1);
        QVERIFY(TavrinBridge::isAutostartInstalled());
    }

    // Each query has its own answer to a NULL. The policy queries give a JSON text with the reason
    // ffi_error, and the rules query repeats the requested code in it. The listen address becomes
    // empty, the connection state raises, and stats give no value.
    void queryFailures()
    {
        m_stub.scriptNull(u"TavrinGetPolicyStatus"_s);
        QCOMPARE(awaitTask(TavrinBridge::getPolicyStatus()),
                 uR"({"active":false,"reason":"ffi_error","categories":[]})"_s);
        m_stub.scriptNull(u"TavrinGetPolicyCategoryRules"_s);
        QCOMPARE(awaitTask(TavrinBridge::getPolicyCategoryRules(u"ads"_s)),
                 uR"({"code":"ads","total":0,"offset":0,"rules":[],"reason":"ffi_error"})"_s);
        m_stub.scriptNull(u"TavrinGetListenAddr"_s);
        QCOMPARE(TavrinBridge::getListenAddr(), QString());
        m_stub.scriptNull(u"TavrinGetConnectionState"_s);
        QVERIFY_THROWS_EXCEPTION(CoreCallError, TavrinBridge::getConnectionState());
        m_stub.scriptNull(u"TavrinGetStats"_s);
        QVERIFY(!TavrinBridge::getStats());
    }

    // The longer export is used only when the transport is exactly obfs in lower case and a key is
    // given. OBFS with a key, or obfs without one, goes to the shorter export.
    void probeChoice_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("psk");
        QTest::addColumn<QString>("expectedExport");
        QTest::newRow("obfs with key") << u"obfs"_s << u"k"_s << u"TavrinTestConnectionFull"_s;
        QTest::newRow("obfs without key") << u"obfs"_s << QString() << u"TavrinTestConnection"_s;
        QTest::newRow("other case") << u"OBFS"_s << u"k"_s << u"TavrinTestConnection"_s;
        QTest::newRow("tls with key") << u"tls"_s << u"k"_s << u"TavrinTestConnection"_s;
        QTest::newRow("not given") << QString() << QString() << u"TavrinTestConnection"_s;
    }

    void probeChoice()
    {
        QFETCH(QString, transport);
        QFETCH(QString, psk);
        QFETCH(QString, expectedExport);
        // Both exports are scripted with different latencies, so the result itself tells which one
        // answered: 22 for the full one, 11 for the other.
        m_stub.scriptResult(u"TavrinTestConnection"_s, u"{\"latency_ms\":11}"_s);
        m_stub.scriptResult(u"TavrinTestConnectionFull"_s, u"{\"latency_ms\":22}"_s);
        const auto result = awaitTask(
            TavrinBridge::testConnection(u"h:1"_s, u"sni"_s, u"chrome"_s, transport, psk));
        QCOMPARE(result.latencyMs, expectedExport.endsWith(u"Full") ? 22 : 11);
        QCOMPARE(result.error, std::nullopt);
        const auto calls = m_stub.journal(expectedExport);
        QCOMPARE(calls.size(), 1);
        QVERIFY(!calls.first()[u"main"_s].toBool());
        const auto args = calls.first()[u"args"_s].toArray();
        QCOMPARE(args.at(0).toString(), u"h:1"_s);
        QCOMPARE(args.at(1).toString(), u"sni"_s);
        QCOMPARE(args.at(2).toString(), u"chrome"_s);
        // The first three arguments sit at the same positions in both exports. The full one takes
        // two more.
        QCOMPARE(args.size(), expectedExport.endsWith(u"Full") ? 5 : 3);
    }

    // A failed probe has latency -1 and an error, of which only a part is compared. A latency of
    // 1.5 is refused rather than rounded, and the error names the field.
    void probeAnswers_data()
    {
        QTest::addColumn<bool>("null");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("latency");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("empty") << false << QString() << -1 << u"No response"_s;
        QTest::newRow("error only") << false << u"{\"error\":\"refused\"}"_s << -1 << u"refused"_s;
        QTest::newRow("fractional latency")
            << false << u"{\"latency_ms\":1.5}"_s << -1 << u"latency_ms"_s;
        QTest::newRow("invalid JSON") << false << u"{"_s << -1 << u"parse"_s;
        QTest::newRow("null") << true << QString() << -1 << u"returned NULL"_s;
    }

    void probeAnswers()
    {
        QFETCH(bool, null);
        QFETCH(QString, answer);
        QFETCH(int, latency);
        QFETCH(QString, errorPart);
        if (null)
            m_stub.scriptNull(u"TavrinTestConnection"_s);
        else
            m_stub.scriptResult(u"TavrinTestConnection"_s, answer);
        // The omitted transport and key fall back to their defaults, which select the shorter
        // export scripted above.
        const auto result =
            awaitTask(TavrinBridge::testConnection(u"h:1"_s, u"sni"_s, u"chrome"_s));
        QCOMPARE(result.latencyMs, latency);
        QVERIFY(result.error.has_value());
        QVERIFY2(result.error->contains(errorPart), qPrintable(*result.error));
    }

    // The method takes domains first and CIDRs second, but the export expects them the other way
    // round, each list as a JSON array.
    void splitTunnelPassesCidrsFirst()
    {
        TavrinBridge::updateDesktopSplitTunnel({u"a.example"_s}, {u"10.0.0.0/8"_s});
        const auto calls = m_stub.journal(u"TavrinUpdateSplitTunnel"_s);
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.first()[u"main"_s].toBool());
        const auto args = calls.first()[u"args"_s].toArray();
        QCOMPARE(args.at(0).toString(), u"[\"10.0.0.0/8\"]"_s);
        QCOMPARE(args.at(1).toString(), u"[\"a.example\"]"_s);

        // The method returns nothing, so the check is that no exception escapes when the export
        // answers NULL.
        m_stub.scriptNull(u"TavrinUpdateSplitTunnel"_s);
        TavrinBridge::updateDesktopSplitTunnel({}, {});
    }

    // A text answer is neither returned nor printed. Only a failed call leaves a console line, and
    // even then the task completes without raising.
    void recoverNetworkingIgnoresTheText()
    {
        m_stub.scriptResult(u"TavrinRecoverNetworking"_s, u"nothing to do"_s);
        awaitTask(TavrinBridge::recoverNetworking());
        QVERIFY(!lastCallOnMainThread(u"TavrinRecoverNetworking"_s));
        QVERIFY(m_console.isEmpty());

        m_stub.scriptNull(u"TavrinRecoverNetworking"_s);
        awaitTask(TavrinBridge::recoverNetworking());
        QCOMPARE(
            m_console,
            QStringList{
                u"[tavrin-bridge] recoverNetworking failed: TavrinRecoverNetworking returned NULL"_s});
    }

    void removeVpnConfigurationLeavesTheCoreAlone()
    {
        QCOMPARE(awaitTask(TavrinBridge::removeVpnConfiguration()), std::nullopt);
        // The journal is asked for without an export name, so a call to any export would fail this
        // check.
        QVERIFY(m_stub.journal().isEmpty());
    }

    void workerCallDoesNotBlockTheMainThread()
    {
        m_stub.hold(u"TavrinStopTunnel"_s);
        bool done = false;
        // The flag is a parameter and not a capture because captures live in the temporary lambda
        // object, which is gone after this statement, while the coroutine keeps its parameters
        // until it ends.
        auto task = [](bool &flag) -> QCoro::Task<void> {
            co_await TavrinBridge::stopTunnel();
            flag = true;
        }(done);
        // The macro spins the event loop until the worker is inside the held export, so the next
        // check cannot run too early.
        QTRY_COMPARE(m_stub.waiting(u"TavrinStopTunnel"_s), 1);
        // The event loop kept running while the export was held.
        QVERIFY(!done);
        m_stub.release(u"TavrinStopTunnel"_s);
        QTRY_VERIFY(done);
    }

    void workerCallsDoNotWaitForEachOther()
    {
        // More held probes than a default thread pool has threads: a later call still runs.
        const int held = QThread::idealThreadCount() + 2;
        m_stub.hold(u"TavrinTestConnection"_s);
        std::vector<QCoro::Task<ConnectionTestResult>> probes;
        for (int i = 0; i < held; ++i)
            probes.push_back(TavrinBridge::testConnection(u"h:1"_s, u"sni"_s, u"chrome"_s));
        // With 8 ideal threads there are 10 probes, and all 10 must be inside the export at once.
        // A pool limited to 8 would never reach that count.
        QTRY_COMPARE(m_stub.waiting(u"TavrinTestConnection"_s), held);

        m_stub.scriptResult(u"TavrinStopTunnel"_s, QString());
        bool stopped = false;
        auto stop = [](bool &flag) -> QCoro::Task<void> {
            co_await TavrinBridge::stopTunnel();
            flag = true;
        }(stopped);
        // The stop must finish while every probe is still held, so the release comes only
        // afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 2000);

        // Awaiting the probes before this release would never finish.
        m_stub.release(u"TavrinTestConnection"_s);
        for (auto &probe : probes)
            awaitTask(std::move(probe));
    }

    // Of the four queued answers only the first is a valid frame. The array, the counter given as
    // a string and the empty object must each still produce a frame, but one without a value.
    void statsFramesOnePerInterval()
    {
        m_stub.queueStats({u"{\"bytes_up\":7,\"connected\":true}"_s, u"[]"_s,
                           u"{\"bytes_up\":\"7\"}"_s, u"{}"_s});
        QObject owner;
        auto *stream = TavrinBridge::statsFrames(&owner, 5ms);
        QSignalSpy spy(stream, &StatsFrameStream::frame);
        // Nothing may be emitted while the stream is being created, before the caller has had a
        // chance to connect.
        QVERIFY(spy.isEmpty());
        QTRY_VERIFY(spy.size() >= 4);
        stream->stop();
        const auto first = spy.at(0).first().value<std::optional<TunnelStats>>();
        QVERIFY(first && first->bytesUp == 7 && first->connected);
        // The loop stops at the four queued answers because more polls may have happened before
        // the stream was stopped.
        for (int i = 1; i < 4; ++i)
            QVERIFY(!spy.at(i).first().value<std::optional<TunnelStats>>());
        QVERIFY(lastCallOnMainThread(u"TavrinGetStats"_s));
    }

    void deletingTheStreamStopsPolling()
    {
        auto owner = std::make_unique<QObject>();
        TavrinBridge::statsFrames(owner.get(), 5ms);
        QTRY_VERIFY(!m_stub.journal(u"TavrinGetStats"_s).isEmpty());
        // Deleting the owner deletes the stream with it. No events are processed between this and
        // the count below, so no poll can slip in, and the 30 ms wait then spans six intervals.
        owner.reset();
        const auto polled = m_stub.journal(u"TavrinGetStats"_s).size();
        QTest::qWait(30);
        QCOMPARE(m_stub.journal(u"TavrinGetStats"_s).size(), polled);
    }
};

// A core application without a GUI is enough, but its event loop is needed for the awaited tasks
// and the polling timer.
QTEST_GUILESS_MAIN(TestTavrinBridge)
#include "tst_tavrin_bridge.moc"
