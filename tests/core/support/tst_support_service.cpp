/*
 * Exercises SupportService against the simulated backend that an AccountRig carries, checking what
 * the caller gets back and what went over the wire. A test signs the rig in, or leaves it without
 * a session, builds the service on that account, may queue a SimFault, awaits the task and then
 * reads the rig's journal of requests. Rig and service are fresh for each test, while the log
 * files behind the ticket's log tail share one temporary directory. UserAgent::init() has to run
 * before the tests, since they compare its platform and header values.
 */
#include "support/support_http_error.h"
#include "support/support_not_logged_in.h"
#include "support/support_service.h"

#include "controlplane/api_exception.h"
#include "net/user_agent.h"
#include "platform/app_data_folder.h"

#include "core/account/account_rig.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <cstring>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// Replaces the simulator's reply on one path with a fixed status and body. With the default of one
// time, each use scripts a single request.
SimFault answer(int status, const QByteArray &body, const QString &path, int times = 1)
{
    SimFault f;
    f.kind = SimFault::Kind::Status;
    f.status = status;
    f.body = body;
    f.path = path;
    f.times = times;
    return f;
}

// The fields are filled by position and are strings throughout, so swapping two of them would
// still compile. The tests lean on the "connected" tunnel state, which an anonymous ticket keeps,
// and on the email and plan, which it must drop.
SupportContext fullContext()
{
    return {QStringLiteral("tavrin-linux/1.0.0"),
            QString(),
            QStringLiteral("connected"),
            QStringLiteral("1.2.3.4:443"),
            QStringLiteral("sni.test"),
            QStringLiteral("tls"),
            AccountRig::email(),
            QStringLiteral("pro")};
}

} // namespace

class TestSupportService final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // WriteOnly truncates, so a name can be reused from one data row to the next. The file is
    // closed, and thereby flushed, when it goes out of scope, so the caller gets a path whose
    // content is complete.
    QString logFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // Only the log path is replaced; the other seams keep their defaults. The path is captured by
    // value because the lambda is called later, and it is handed out even if no file exists there,
    // which is how the missing-file cases are set up.
    static SupportService::Seams withLog(const QString &path)
    {
        SupportService::Seams seams;
        seams.logPath = [path]() -> std::optional<QString> {
            return path;
        };
        return seams;
    }

    // The journal is picked by path alone, and listing tickets uses the same path, so this must be
    // called right after filing. If nothing was sent the result is a null Json, and a body that is
    // not JSON makes parse() throw.
    static Json lastTicketBody(const AccountRig &rig)
    {
        const auto posts = rig.sim.journalFor(QStringLiteral("/v1/support/tickets"));
        return posts.isEmpty() ? Json() : Json::parse(posts.last().body.toStdString());
    }

private slots:
    void initTestCase() { UserAgent::init(); }

    void signedOutSendsNothing()
    {
        AccountRig rig;
        AccountProvider &account = rig.load(); // an address, no session
        // Drops whatever load() may have sent, so that the zero at the end counts the support
        // calls alone.
        rig.sim.clearJournal();
        SupportService service(account);
        // A missing session shows in three ways that callers must tell apart: the unread count is
        // a plain 0, listing, reading and replying throw SupportNotLoggedIn, and filing returns a
        // default result without throwing.
        QCOMPARE(awaitTask(service.getUnreadCount()), 0);
        QVERIFY_THROWS_EXCEPTION(SupportNotLoggedIn, awaitTask(service.listMyTickets()));
        QVERIFY_THROWS_EXCEPTION(SupportNotLoggedIn,
                                 awaitTask(service.getTicket(QStringLiteral("t"))));
        QVERIFY_THROWS_EXCEPTION(
            SupportNotLoggedIn,
            awaitTask(service.postMessage(QStringLiteral("t"), QStringLiteral("x"))));
        const auto result = awaitTask(service.submitTicket(
            false, true, fullContext(), QStringLiteral("help"), SupportType::other));
        QCOMPARE(result, SupportSubmitResult{});
        QCOMPARE(rig.sim.journal().size(), 0);
        QCOMPARE(QString::fromUtf8(SupportNotLoggedIn().what()), QStringLiteral("not_logged_in"));
    }

    void unreadCounts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        // A fractional count is cut, not rounded: 3.7 gives 3, not 4.
        QTest::newRow("fraction truncated") << QByteArray(R"({"count":3.7})") << 3;
        QTest::newRow("absent") << QByteArray("{}") << 0;
        QTest::newRow("integer") << QByteArray(R"({"count":12})") << 12;
        // Held inside the range of a count.
        QTest::newRow("beyond int")
            << QByteArray(R"({"count":5000000000})") << std::numeric_limits<int>::max();
        // 1e300 fits no 64-bit integer, and converting such a double to one is undefined in C++,
        // so the range has to be applied before the conversion.
        QTest::newRow("beyond 64 bits")
            << QByteArray(R"({"count":1e300})") << std::numeric_limits<int>::max();
        QTest::newRow("far below")
            << QByteArray(R"({"count":-1e300})") << std::numeric_limits<int>::min();
    }
    void unreadCounts()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        AccountRig rig;
        SupportService service(rig.signedIn());
        rig.sim.addFault(answer(200, body, QStringLiteral("/v1/support/unread-count")));
        QCOMPARE(awaitTask(service.getUnreadCount()), count);
        // One request with a bearer token shows that the number came from the scripted body and
        // not from the signed-out answer, which is 0 without any request.
        const auto sent = rig.sim.journalFor(QStringLiteral("/v1/support/unread-count"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().header("Authorization").startsWith("Bearer "));
        QVERIFY(sent.first().header("User-Agent").startsWith("tavrin-"));
    }

    // Pins how failures reach the caller: a refused status becomes SupportHttpError, a 200 with
    // the wrong JSON shape throws something held only to std::exception, and a lasting 401 comes
    // from the account layer.
    void refusalsAndUnreadableAnswers()
    {
        AccountRig rig;
        SupportService service(rig.signedIn());
        rig.sim.addFault(answer(500, "{}", QStringLiteral("/v1/support/tickets")));
        // Written as a try block because the exception macro checks the type alone, while the
        // status code and the text matter here too.
        try {
            awaitTask(service.listMyTickets());
            QFAIL("expected a refusal");
        } catch (const SupportHttpError &e) {
            QCOMPARE(e.statusCode(), 500);
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("http_500"));
        }
        // A count sent as text is an error, unlike an absent one, which reads as 0 in
        // unreadCounts.
        rig.sim.addFault(
            answer(200, R"({"count":"3"})", QStringLiteral("/v1/support/unread-count")));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(service.getUnreadCount()));
        rig.sim.addFault(answer(200, "[]", QStringLiteral("/v1/support/tickets")));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(service.listMyTickets()));
        // 401 twice: one refresh, one repetition, then the caller hears of it.
        SimFault unauthorized;
        unauthorized.kind = SimFault::Kind::Unauthorized;
        unauthorized.path = QStringLiteral("/v1/support/unread-count");
        unauthorized.times = 2;
        rig.sim.addFault(unauthorized);
        // The malformed count above went to this same path; without clearing, the last check would
        // find 3 requests where it expects 2.
        rig.sim.clearJournal();
        try {
            awaitTask(service.getUnreadCount());
            QFAIL("expected the rejection");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("unauthorized"));
            QCOMPARE(e.statusCode(), 401);
        } catch (const AuthException &) {
            // The account holder may turn a refused refresh into its own failure.
        }
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/support/unread-count")).size(), 2);
    }

    void ticketsAndThreads()
    {
        AccountRig rig;
        AccountProvider &account = rig.signedIn();
        SupportService service(account);
        const auto filed = awaitTask(service.submitTicket(
            false, false, fullContext(), QStringLiteral("It drops"), SupportType::connection));
        QVERIFY(filed.ok && filed.number);
        const auto tickets = awaitTask(service.listMyTickets());
        QCOMPARE(tickets.size(), 1);
        // The subject is built from the ticket type and the text the user wrote, so "It drops"
        // filed as a connection problem is listed with the "[Connection]" prefix.
        QCOMPARE(tickets.first().subject, QStringLiteral("[Connection] It drops"));
        QCOMPARE(tickets.first().number, *filed.number);
        // The newest entry on this path is the list request, not the filing before it, so last()
        // carries the query.
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/support/tickets")).last().query,
                 QStringLiteral("status=all"));
        awaitTask(service.postMessage(tickets.first().id, QStringLiteral("Still drops")));
        const auto thread = awaitTask(service.getTicket(tickets.first().id));
        // The text the ticket was filed with is the first message of the thread, so one reply
        // makes two.
        QCOMPARE(thread.messages.size(), 2);
        QVERIFY(thread.messages.last().isUser());
        QCOMPARE(thread.messages.last().body, QStringLiteral("Still drops"));
        const auto posted = rig.sim.journal();
        // getTicket() sent the final request, so the reply posted before it is the second entry
        // from the end. Another request between the two would shift this index.
        const auto &post = posted[posted.size() - 2];
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(Json::parse(post.body.toStdString()) == Json({{"body", "Still drops"}}));
    }

    // An id is percent-encoded as a whole: in "a/b c?d" the slash becomes %2F, the space %20 and
    // the question mark %3F. Left raw, the slash would add a path segment and the question mark
    // would start a query. The lookup fails, but the request is journaled all the same, and its
    // raw path keeps the encoding visible.
    void idsAreOnePathSegment()
    {
        AccountRig rig;
        SupportService service(rig.signedIn());
        QVERIFY_THROWS_EXCEPTION(SupportHttpError,
                                 awaitTask(service.getTicket(QStringLiteral("a/b c?d"))));
        const auto sent = rig.sim.journal();
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.first().rawPath.endsWith(u"/v1/support/tickets/a%2Fb%20c%3Fd"),
                 qPrintable(sent.first().rawPath));
    }

    // The filing task must own everything it needs after it suspends, because the service may be
    // gone when it resumes. Here the service dies with the filing pending, and the ticket must
    // still go out with its log tail.
    void aTicketOutlivesTheServiceThatFiledIt()
    {
        AccountRig rig;
        const QString log = logFile(QStringLiteral("outlived.log"), "first\nlast\n");
        // The service's storage is wiped once it is gone, as a freed object's may be.
        alignas(SupportService) std::byte storage[sizeof(SupportService)];
        // Placement new lets the test decide when the object dies and what its bytes hold
        // afterwards. The destructor therefore has to be called by hand, and delete must not be
        // used.
        auto *service = new (storage) SupportService(rig.signedIn(), withLog(log));
        auto filing = service->submitTicket(false, true, fullContext(), QStringLiteral("help"),
                                            SupportType::connection);
        service->~SupportService(); // the screen closed while the log is read
        // From here on a late read of a member meets zeros, not old values that happen to be still
        // right and would hide the mistake.
        std::memset(storage, 0, sizeof storage);
        const SupportSubmitResult result = awaitTask(std::move(filing));
        QVERIFY(result.ok);
        QVERIFY(lastTicketBody(rig)["logs"] == "first\nlast");
    }

    void filedTicketBody()
    {
        AccountRig rig;
        // Logs are asked for but none.log is never created, so the key list below also shows that
        // a missing log drops the "logs" key and does not stop the filing.
        SupportService service(rig.signedIn(), withLog(m_dir.filePath(QStringLiteral("none.log"))));
        const auto result = awaitTask(service.submitTicket(false, true, fullContext(),
                                                           QStringLiteral("  The app\n hangs "),
                                                           SupportType::billing));
        QVERIFY(result.ok);
        const Json body = lastTicketBody(rig);
        std::vector<std::string> keys;
        for (const auto &item : body.items())
            keys.push_back(item.key());
        // The order is checked as well as the set of keys. Json is ordered_json, which keeps the
        // order of the document; the sorted nlohmann::json would yield "body" first and fail here.
        QCOMPARE(keys, (std::vector<std::string>{"subject", "category", "body", "context"}));
        // The subject trims the text and folds a run of white space into one space, so "\n "
        // between "app" and "hangs" becomes a single blank.
        QVERIFY(body["subject"] == "[Billing] The app hangs");
        QVERIFY(body["category"] == "billing");
        QVERIFY(body["body"] == "  The app\n hangs "); // as passed
        QVERIFY(body["context"]["email"] == AccountRig::email().toStdString());
        QVERIFY(body["context"]["platform"] == UserAgent::platform().toStdString());
        QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/support/tickets"))
                    .last()
                    .header("Authorization")
                    .startsWith("Bearer "));
        QCOMPARE(rig.sim.state().tickets().last().accountId, rig.accountId);
    }

    // The form promises that an anonymous ticket does not carry the account.
    void anonymousTicketCarriesNoAccount()
    {
        AccountRig rig;
        SupportService service(rig.signedIn());
        const auto result = awaitTask(service.submitTicket(
            true, false, fullContext(), QStringLiteral("Who am I"), SupportType::other));
        QVERIFY(result.ok && result.number);
        const auto post = rig.sim.journalFor(QStringLiteral("/v1/support/tickets")).last();
        // The rig has a session, so an empty header means that the token was left off, not that
        // there was none to send.
        QVERIFY(post.header("Authorization").isEmpty());
        const Json body = Json::parse(post.body.toStdString());
        QVERIFY(body["anonymous"] == true);
        // fullContext() supplies both email and plan, so their absence is the service's doing. The
        // tunnel state below shows that the rest of the context is kept.
        QVERIFY(!body["context"].contains("email"));
        QVERIFY(!body["context"].contains("plan"));
        QVERIFY(body["context"]["tunnel_state"] == "connected");
        QCOMPARE(rig.sim.state().tickets().last().accountId, QString());
    }

    // The accepted status settles success: a reply without an integer number, or one that is not
    // JSON at all, still counts as filed, just without a number. Calling it a failure would lead
    // users to file the same ticket twice.
    void filingOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("number"); // -1 none
        QTest::newRow("integer number")
            << 201 << QByteArray(R"({"id":"t","number":42})") << true << qint64(42);
        QTest::newRow("number as text")
            << 201 << QByteArray(R"({"number":"42"})") << true << qint64(-1);
        QTest::newRow("not JSON") << 201 << QByteArray("thanks") << true << qint64(-1);
        // Filing reports a refused status through ok, whereas listMyTickets() throws for the same
        // 500.
        QTest::newRow("refused") << 500 << QByteArray("{}") << false << qint64(-1);
        QTest::newRow("bad request") << 400 << QByteArray("{}") << false << qint64(-1);
    }
    void filingOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(qint64, number);
        AccountRig rig;
        SupportService service(rig.signedIn());
        rig.sim.addFault(answer(status, reply, QStringLiteral("/v1/support/tickets")));
        const auto result = awaitTask(service.submitTicket(
            false, false, fullContext(), QStringLiteral("x"), SupportType::other));
        QCOMPARE(result.ok, ok);
        // Turns the table's -1 back into an empty optional, since a missing number is not the same
        // as some number.
        QCOMPARE(result.number, number < 0 ? std::nullopt : std::optional<qint64>(number));
    }

    void aRejectedTokenIsRefreshedOnce()
    {
        AccountRig rig;
        SupportService service(rig.signedIn());
        SimFault unauthorized;
        unauthorized.kind = SimFault::Kind::Unauthorized;
        unauthorized.path = QStringLiteral("/v1/support/tickets");
        // One rejection only, so the repeated request gets through.
        unauthorized.times = 1;
        rig.sim.addFault(unauthorized);
        const auto result = awaitTask(service.submitTicket(
            false, false, fullContext(), QStringLiteral("x"), SupportType::other));
        QVERIFY(result.ok);
        // The rejected attempt and its repetition are both journaled, with a single refresh for
        // the two.
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/support/tickets")).size(), 2);
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/auth/refresh")).size(), 1);
    }

    void logTails_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<missing>" for no file
        QTest::addColumn<QString>("logs");       // "<absent>" for no "logs" key
        QByteArray lines501;
        QStringList expected;
        for (int i = 1; i <= 501; ++i) {
            lines501 += "line " + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
            if (i >= 2)
                expected.append(QStringLiteral("line %1").arg(i));
        }
        QTest::newRow("501 lines keep the last 500") << lines501 << expected.join(u'\n');
        QTest::newRow("missing file") << QByteArray("<missing>") << "<absent>";
        // An empty tail is left out of the ticket altogether, not sent as an empty string.
        QTest::newRow("empty file") << QByteArray() << "<absent>";
        QTest::newRow("old Mac line ends") << QByteArray("a\rb\rc") << "a\nb\nc";
        // One invalid sequence drops the whole tail, including the readable "ok" line before it.
        QTest::newRow("not UTF-8") << QByteArray("ok\n\xff\xfe bad\n") << "<absent>";
        // Masking replaces the value alone; the key and the JSON around it stay readable.
        QTest::newRow("secrets masked")
            << QByteArray("start\n{\"psk\":\"very-secret-psk\"}\n") << "start\n{\"psk\":\"***\"}";
    }
    void logTails()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logs);
        const QString path = content == "<missing>" ? m_dir.filePath(QStringLiteral("missing.log"))
                                                    : logFile(QStringLiteral("tail.log"), content);
        AccountRig rig;
        SupportService service(rig.signedIn(), withLog(path));
        QVERIFY(awaitTask(service.submitTicket(false, true, fullContext(), QStringLiteral("x"),
                                               SupportType::connection))
                    .ok);
        const Json body = lastTicketBody(rig);
        // A missing key is mapped to the table's marker, so a single comparison covers both the
        // sent and the absent tail.
        QCOMPARE(body.contains("logs") ? QString::fromStdString(body["logs"].get<std::string>())
                                       : QStringLiteral("<absent>"),
                 logs);
        // Not asked for: no file is read.
        QVERIFY(awaitTask(service.submitTicket(false, false, fullContext(), QStringLiteral("x"),
                                               SupportType::connection))
                    .ok);
        QVERIFY(!lastTicketBody(rig).contains("logs"));
    }

    // The tail comes from the native core's log, the file the log viewer shows.
    void theTailIsTheCoresLog()
    {
        AccountRig rig; // points the app-data folder at a temporary one
        // Built without seams, because the default log path is what is being checked.
        SupportService service(rig.signedIn());
        const auto path = SupportService::_logPath();
        QCOMPARE(path, AppDataFolder::coreLogFile());
        QCOMPARE(path, std::optional(qEnvironmentVariable("XDG_DATA_HOME") +
                                     QStringLiteral("/tavrin/logs/tavrin.log")));
        // Opening a QFile does not create folders, so the directory has to be made first.
        QDir().mkpath(QFileInfo(*path).absolutePath());
        QFile core(*path);
        QVERIFY(core.open(QIODevice::WriteOnly));
        core.write("[core] tunnel up\n");
        // Closing writes out the buffered bytes; the service reads the file by its path and would
        // otherwise miss them.
        core.close();
        QVERIFY(awaitTask(service.submitTicket(false, true, fullContext(), QStringLiteral("x"),
                                               SupportType::connection))
                    .ok);
        QVERIFY(lastTicketBody(rig)["logs"] == "[core] tunnel up");
    }
};

// A QCoreApplication is enough here: it gives the awaited tasks an event loop and needs no
// display. The moc include has to come after the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestSupportService)
#include "tst_support_service.moc"
