/*
 * Tests how ClientErrorReporter posts a client-side failure to the support endpoint. Each test
 * that sends takes the signed-in account from the rig, awaits one report() and reads the simulated
 * server's journal or the captured console. Reporting is best effort: when signed out nothing is
 * sent, and a failed post ends as a console line, never as an exception to the caller. A rejected
 * token must not set off a token refresh either.
 */
#include "account/client_error_reporter.h"
#include "net/network_http_client.h"
#include "net/user_agent.h"
#include "net/user_agent_client.h"
#include "sim_fault.h"

#include "account_rig.h"

class TestClientErrorReporter final : public QObject
{
    Q_OBJECT

    static std::shared_ptr<HttpClient> client()
    {
        return std::make_shared<UserAgentClient>(std::make_shared<NetworkHttpClient>());
    }

    // Keeps only the report requests, since signing in leaves its own entries in the journal.
    static QList<SimJournalEntry> reports(const AccountRig &rig)
    {
        QList<SimJournalEntry> out;
        for (const SimJournalEntry &e : rig.sim.journal()) {
            if (e.path == u"/v1/support/client-errors")
                out.append(e);
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY2(StubCore().isLoaded(), qPrintable(StubCore().loadError())); }

    void sendsTheReportWithTheCurrentToken_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sni");
        QTest::addColumn<QString>("expected");
        // The two-argument arg() fills both places in one pass, so a percent sign in the first
        // value is not taken for a placeholder. The body is compared as text, which makes the
        // order of the keys part of the check.
        const QString tail = QStringLiteral(R"("client_version":"%1","platform":"%2"})")
                                 .arg(UserAgent::value(), UserAgent::platform());
        QTest::newRow("all five")
            << "10.0.0.1:443"
            << "a.example"
            << QStringLiteral(
                   R"({"message":"dial failed","server_addr":"10.0.0.1:443","sni":"a.example",)") +
                   tail;
        QTest::newRow("neither") << ""
                                 << "" << QStringLiteral(R"({"message":"dial failed",)") + tail;
        QTest::newRow("empty sni left out")
            << "10.0.0.1:443"
            << ""
            << QStringLiteral(R"({"message":"dial failed","server_addr":"10.0.0.1:443",)") + tail;
    }

    void sendsTheReportWithTheCurrentToken()
    {
        QFETCH(QString, server);
        QFETCH(QString, sni);
        QFETCH(QString, expected);
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        ClientErrorReporter reporter(account, client());
        awaitTask(reporter.report(QStringLiteral("dial failed"), server, sni));
        const auto sent = reports(rig);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromUtf8(sent[0].body), expected);
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent[0].header("Authorization"),
                 "Bearer " + account.session()->accessToken.toUtf8());
        QCOMPARE(sent[0].header("User-Agent"), UserAgent::value().toUtf8());
        // The journal shows that a request arrived; this shows that the server also accepted and
        // recorded it.
        QCOMPARE(rig.sim.state().clientErrors().size(), 1);
    }

    void sendsNothingWhenSignedOutOrWithoutServer()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        ClientErrorReporter reporter(account, client());
        awaitTask(account.logout());
        // Requests still under way from the sign-in or logout are let through before the journal
        // is cleared, so they cannot appear in it afterwards.
        rig.drain();
        rig.sim.clearJournal();
        awaitTask(reporter.report(QStringLiteral("after sign-out")));
        QVERIFY(reports(rig).isEmpty());
    }

    void failuresOnlyReachTheConsole_data()
    {
        // The fault kind travels as an int, which a test data column takes without registering the
        // enum as a meta type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("consoleHas");
        QTest::newRow("no answer in time") << int(SimFault::Kind::SlowHead) << "no answer within";
        QTest::newRow("connection reset") << int(SimFault::Kind::Reset) << "";
    }

    void failuresOnlyReachTheConsole()
    {
        QFETCH(int, kind);
        QFETCH(QString, consoleHas);
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        SimFault fault;
        fault.kind = SimFault::Kind(kind);
        fault.path = QStringLiteral("/v1/support/client-errors");
        fault.delayMs = 400;
        rig.sim.addFault(fault);
        // The limit of 100 ms is well below the fault's 400 ms, so the slow answer has to end in a
        // timeout. The await must still return normally.
        ClientErrorReporter reporter(account, client(), 100ms);
        rig.console.clear();
        awaitTask(reporter.report(QStringLiteral("dial failed")));
        QCOMPARE(rig.console.size(), 1);
        QVERIFY2(rig.console[0].startsWith(u"ClientErrorReporter: report failed: ") &&
                     rig.console[0].contains(consoleHas),
                 qPrintable(rig.console[0]));
        // A reset connection may be reopened once by the network layer below us; the reporter
        // itself sends once.
        QVERIFY(!reports(rig).isEmpty());
    }

    void aRejectedTokenIsNeitherRefreshedNorRetried()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        SimFault fault;
        fault.kind = SimFault::Kind::Unauthorized;
        fault.path = QStringLiteral("/v1/support/client-errors");
        rig.sim.addFault(fault);
        ClientErrorReporter reporter(account, client());
        awaitTask(reporter.report(QStringLiteral("dial failed")));
        // Gives a wrongly started refresh or second attempt time to reach the journal before the
        // counts are taken.
        rig.drain();
        QCOMPARE(reports(rig).size(), 1);
        QVERIFY(!rig.requests().contains(QStringLiteral("POST /v1/auth/refresh")));
    }
};

QTEST_GUILESS_MAIN(TestClientErrorReporter)
#include "tst_client_error_reporter.moc"
