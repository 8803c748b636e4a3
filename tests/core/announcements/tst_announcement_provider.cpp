/*
 * Tests announcements at three levels against a simulated control plane: decoding one record, the
 * service that fetches and dismisses, and the provider that holds the list, polls and follows the
 * app lifecycle. Faults queued in the simulator shape its answers, and its journal of requests is
 * the evidence for what was sent. The provider picks up a sign-in or sign-out when the account is
 * attached again, so the tests call attachAccount after each such change. Where exact request
 * counts matter, the poll interval is raised to an hour so that no timer adds to them.
 */
#include "announcements/announcement_provider.h"

#include "controlplane/api_exception.h"

#include "core/account/account_rig.h"
#include "support/fake_app_lifecycle.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

constexpr auto kPoll = 60ms; // stands for the 60 s poll

SimAnnouncement notice(const char *id, const char *title = "Hello")
{
    SimAnnouncement a;
    a.id = QString::fromUtf8(id);
    a.title = QString::fromUtf8(title);
    return a;
}

// Replaces the next answers to the announcement list. The fault is limited to GET, and after the
// given number of uses the simulator answers from its own state again.
SimFault answer(int status, const QByteArray &body, int times = 1)
{
    SimFault f;
    f.kind = SimFault::Kind::Status;
    f.method = "GET";
    f.path = QStringLiteral("/v1/me/announcements");
    f.status = status;
    f.body = body;
    f.times = times;
    return f;
}

QStringList idsOf(const QList<Announcement> &items)
{
    QStringList out;
    for (const Announcement &a : items)
        out.append(a.id);
    return out;
}

// Member order matters: the provider holds a pointer to lifecycle and is attached to an account
// owned by account, so it is declared last and destroyed first.
struct AnnouncementRig
{
    AnnouncementRig()
    {
        AnnouncementProviderSeams seams;
        seams.lifecycle = &lifecycle;
        seams.pollInterval = kPoll;
        // Tests that need another interval or no lifecycle replace this holder before attaching an
        // account.
        holder = std::make_unique<AnnouncementProvider>(seams);
        account.sim.state().announcements() = {notice("a1", "First"), notice("a2", "Second")};
    }
    // Fetches are counted from the simulator's journal, so requests that ended in a fault can be
    // counted too.
    QList<SimJournalEntry> fetches() const
    {
        return account.sim.journalFor(QStringLiteral("/v1/me/announcements"));
    }

    AccountRig account;
    FakeAppLifecycle lifecycle;
    std::unique_ptr<AnnouncementProvider> holder;
};

} // namespace

class TestAnnouncementProvider final : public QObject
{
    Q_OBJECT

private slots:
    // Only the id is required. Optional members may be missing, but a wrong type in one of them
    // makes the whole record unreadable instead of falling back to its default.
    void records_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("only the id") << R"({"id":"x"})" << true;
        QTest::newRow("every member")
            << R"({"id":"x","style":"warning","title":"T","body":"B","cta_url":"https://x.test",)"
               R"("cta_label":"Go","dismissible":false,"locale":"en"})"
            << true;
        QTest::newRow("no id") << R"({"title":"T"})" << false;
        QTest::newRow("id is a number") << R"({"id":5})" << false;
        QTest::newRow("dismissible is text") << R"({"id":"x","dismissible":"yes"})" << false;
        QTest::newRow("title is a number") << R"({"id":"x","title":1})" << false;
        QTest::newRow("locale is a number") << R"({"id":"x","locale":1})" << false;
        QTest::newRow("no object") << R"(["x"])" << false;
    }
    void records()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        const Json object = Json::parse(json.toStdString());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::exception, Announcement::fromJson(object));
            return;
        }
        const Announcement a = Announcement::fromJson(object);
        QCOMPARE(a.id, QStringLiteral("x"));
        // An object with one member is the id-only row, which checks the defaults: style info,
        // dismissible, and empty texts. The full row sets dismissible to false and style to
        // warning, so values equal to the defaults cannot hide a member that was not read.
        if (object.size() == 1) {
            QCOMPARE(a.style, QStringLiteral("info"));
            QVERIFY(a.dismissible);
            QVERIFY(a.title.isEmpty() && a.body.isEmpty() && a.ctaUrl.isEmpty() &&
                    a.ctaLabel.isEmpty());
        } else {
            QCOMPARE(a,
                     (Announcement{QStringLiteral("x"), QStringLiteral("warning"),
                                   QStringLiteral("T"), QStringLiteral("B"),
                                   QStringLiteral("https://x.test"), QStringLiteral("Go"), false}));
        }
    }

    void fetchAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // ids joined by ",", or "fails: <message>"
        // A missing or null list means no announcements, not a failure.
        QTest::newRow("no list") << 200 << QByteArray("{}") << "";
        QTest::newRow("null list") << 200 << QByteArray(R"({"announcements":null})") << "";
        QTest::newRow("other 2xx") << 203 << QByteArray(R"({"announcements":[{"id":"z"}]})") << "z";
        // One bad element fails the whole fetch; the readable "ok" beside it is not returned.
        QTest::newRow("an element without id")
            << 200 << QByteArray(R"({"announcements":[{"id":"ok"},{"title":"x"}]})") << "fails: ";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "fails: ";
        QTest::newRow("refused") << 500 << QByteArray("{}") << "fails: http_500";
        QTest::newRow("not found") << 404 << QByteArray("{}") << "fails: http_404";
    }
    void fetchAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        AccountRig rig;
        AnnouncementService service(rig.signedIn());
        rig.sim.addFault(answer(status, body));
        // Success and failure are both reduced to one string for comparison. ApiException is
        // caught first because it carries a message and status to check, such as http_500 with
        // 500. Other exceptions only match rows that expect a bare "fails: ".
        try {
            const auto items = awaitTask(service.fetch(QStringLiteral("en")));
            QCOMPARE(idsOf(items).join(u','), outcome);
        } catch (const ApiException &e) {
            QCOMPARE(QStringLiteral("fails: ") + e.message(), outcome);
            QCOMPARE(e.statusCode(), status);
        } catch (const std::exception &) {
            QCOMPARE(outcome, QStringLiteral("fails: "));
        }
    }

    void requestsCarryTokenAndLanguage()
    {
        AccountRig rig;
        rig.sim.state().announcements() = {notice("a1")};
        AnnouncementService service(rig.signedIn());
        QCOMPARE(idsOf(awaitTask(service.fetch(QStringLiteral("fa")))),
                 QStringList{QStringLiteral("a1")});
        // An empty language leaves the query out entirely instead of sending an empty lang.
        QCOMPARE(idsOf(awaitTask(service.fetch(QString()))), QStringList{QStringLiteral("a1")});
        const auto sent = rig.sim.journalFor(QStringLiteral("/v1/me/announcements"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].query, QStringLiteral("lang=fa"));
        QCOMPARE(sent[1].query, QString());
        QVERIFY(sent[0].header("Authorization").startsWith("Bearer "));
        // A rejected token: one refresh and one repetition.
        SimFault unauthorized;
        // The fault applies once, so the repeated request can succeed. Clearing the journal first
        // limits the counts to this fetch: two list requests with one refresh between them.
        unauthorized.kind = SimFault::Kind::Unauthorized;
        unauthorized.path = QStringLiteral("/v1/me/announcements");
        unauthorized.times = 1;
        rig.sim.addFault(unauthorized);
        rig.sim.clearJournal();
        QCOMPARE(idsOf(awaitTask(service.fetch(QStringLiteral("en")))),
                 QStringList{QStringLiteral("a1")});
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/announcements")).size(), 2);
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/auth/refresh")).size(), 1);
    }

    // An id from the server stays one path segment.
    void dismissEncodesTheId()
    {
        AccountRig rig;
        rig.sim.state().announcements() = {notice("news/2026 ?x"), notice("plain")};
        AnnouncementService service(rig.signedIn());
        awaitTask(service.dismiss(QStringLiteral("news/2026 ?x")));
        const auto sent = rig.sim.journal();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The slash, space and question mark become %2F, %20 and %3F. Unencoded, the slash would
        // add a path segment and the question mark would start a query, so the request would name
        // another resource.
        QVERIFY2(sent.first().rawPath.endsWith(u"/v1/me/announcements/news%2F2026%20%3Fx/dismiss"),
                 qPrintable(sent.first().rawPath));
        QCOMPARE(sent.first().status, 204);
        // The simulator has dropped the right item, which shows that the encoded id was decoded to
        // the same text.
        QCOMPARE(idsOf(awaitTask(service.fetch(QString()))), QStringList{QStringLiteral("plain")});
    }

    // Without a session the service finishes normally: fetch gives an empty list and dismiss
    // simply completes, so callers need no check of their own.
    void signedOutOrWithoutAddressSendsNothing()
    {
        AccountRig rig;
        AccountProvider &a = rig.load();
        AnnouncementService service(a);
        QVERIFY(awaitTask(service.fetch(QStringLiteral("en"))).isEmpty());
        awaitTask(service.dismiss(QStringLiteral("a1")));
        awaitTask(a.setServerUrl(QString()));
        QVERIFY(awaitTask(service.fetch(QStringLiteral("en"))).isEmpty());
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/me/announcements")).size(), 0);
    }

    void attachTransitionsAndPolling()
    {
        AnnouncementRig rig;
        AnnouncementProvider &p = *rig.holder;
        AccountProvider &a = rig.account.load();
        p.attachAccount(a); // signed out
        QVERIFY(!p.polling() && !p.observingLifecycle());
        QVERIFY(!p.top());
        // Two poll periods, 120 ms, are long enough for a timer started by mistake to show up in
        // the journal.
        QTest::qWait(2 * int(kPoll.count()));
        QCOMPARE(rig.fetches().size(), 0);

        rig.account.signedIn();
        QSignalSpy changed(&p, &AnnouncementProvider::changed);
        // Signing in does not start the provider by itself here; attaching the same account again
        // does.
        p.attachAccount(a);
        QVERIFY(p.polling() && p.observingLifecycle());
        QTRY_VERIFY_WITH_TIMEOUT(p.top().has_value(), 2000);
        QCOMPARE(p.top()->title, QStringLiteral("First"));
        QCOMPARE(rig.fetches().first().query, QStringLiteral("lang=en"));
        // Attaching accounts for the first fetch; reaching three shows that the poll timer keeps
        // firing.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fetches().size() >= 3, 2000);
        p.attachAccount(a); // the same signed-in holder: nothing new starts

        awaitTask(a.logout());
        // Cleared after the logout, so the single signal counted next comes from attaching the
        // signed-out account.
        changed.clear();
        p.attachAccount(a);
        QCOMPARE(changed.size(), 1);
        QVERIFY(p.items().isEmpty());
        QVERIFY(!p.polling() && !p.observingLifecycle());
        rig.account.drain();
        // The count is taken after draining and then compared after a resume and three poll
        // periods. Neither the lifecycle nor a leftover timer may fetch once signed out.
        const auto before = rig.fetches().size();
        rig.lifecycle.report(AppLifecycleState::resumed);
        QTest::qWait(3 * int(kPoll.count()));
        QCOMPARE(rig.fetches().size(), before);

        QVERIFY(
            awaitTask(a.login(AccountRig::email(), QStringLiteral("en"), AccountRig::password())));
        // Stopping is not final: the same provider fills its list again after a new login.
        p.attachAccount(a);
        QTRY_VERIFY_WITH_TIMEOUT(p.top().has_value(), 2000);
    }

    void languageResumeAndFailures()
    {
        AnnouncementRig rig;
        AnnouncementProviderSeams seams;
        seams.lifecycle = &rig.lifecycle;
        seams.pollInterval = 1h; // only explicit refreshes here
        rig.holder = std::make_unique<AnnouncementProvider>(seams);
        AnnouncementProvider &p = *rig.holder;
        AccountProvider &a = rig.account.signedIn();
        p.attachAccount(a);
        QTRY_COMPARE_WITH_TIMEOUT(p.items().size(), 2, 2000);
        // From here the counts are exact: one fetch from attaching, a second from the language
        // change, a third from the resume.
        QCOMPARE(rig.fetches().size(), 1);

        // Neither an empty language nor the current "en" is a change, so no request goes out.
        p.setLanguage(QString());
        p.setLanguage(QStringLiteral("en"));
        QTest::qWait(30);
        QCOMPARE(rig.fetches().size(), 1);
        p.setLanguage(QStringLiteral("ru"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.fetches().size(), 2, 2000);
        QCOMPARE(rig.fetches().last().query, QStringLiteral("lang=ru"));

        // Going to the background fetches nothing; the fetch belongs to the return.
        rig.lifecycle.report(AppLifecycleState::hidden);
        QTest::qWait(20);
        QCOMPARE(rig.fetches().size(), 2);
        rig.lifecycle.report(AppLifecycleState::resumed);
        QTRY_COMPARE_WITH_TIMEOUT(rig.fetches().size(), 3, 2000);

        // A failed or malformed answer keeps the list.
        rig.account.sim.addFault(answer(200, R"({"announcements":[{"title":"no id"}]})"));
        awaitTask(p.refresh());
        rig.account.sim.addFault(answer(502, "{}"));
        awaitTask(p.refresh());
        // Both failures, the unreadable element and the 502, are absorbed by refresh: awaiting it
        // does not throw, and the earlier items stay visible.
        QCOMPARE(idsOf(p.items()), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        // No list at all empties it.
        rig.account.sim.addFault(answer(200, "{}"));
        awaitTask(p.refresh());
        QVERIFY(p.items().isEmpty());
    }

    // Dismissing removes the item locally first and tells the server afterwards. The list is not
    // rolled back on failure; only a later fetch reconciles it.
    void dismissIsOptimistic()
    {
        AnnouncementRig rig;
        AnnouncementProviderSeams seams;
        // The lifecycle seam stays unset, so the provider also has to work without one.
        seams.pollInterval = 1h; // no poll brings anything back here
        rig.holder = std::make_unique<AnnouncementProvider>(seams);
        AnnouncementProvider &p = *rig.holder;
        AccountProvider &a = rig.account.signedIn();
        p.attachAccount(a);
        QTRY_COMPARE_WITH_TIMEOUT(p.items().size(), 2, 2000);
        QSignalSpy changed(&p, &AnnouncementProvider::changed);
        SimFault refused;
        refused.kind = SimFault::Kind::Status;
        refused.method = "POST";
        // The fault must cover the dismissal only; the list request of the attach has already been
        // answered by then.
        refused.path = QStringLiteral("/v1/me/announcements/{id}/dismiss");
        refused.status = 500;
        refused.times = 1;
        rig.account.sim.addFault(refused);
        p.dismiss(QStringLiteral("a1"));
        QCOMPARE(changed.size(), 1); // at once, before the control plane answers
        QCOMPARE(p.top()->id, QStringLiteral("a2"));
        // Counts requests on any dismiss path, whatever the id, by adding one for each path with
        // that ending.
        const auto dismissals = [&rig] {
            int n = 0;
            for (const SimJournalEntry &e : rig.account.sim.journal())
                n += e.path.endsWith(u"/dismiss");
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(dismissals(), 1, 2000);
        // The request is in the journal before its answer has necessarily been handled, so the
        // test waits a little for the failure to reach the provider.
        QTest::qWait(20);
        QCOMPARE(p.top()->id, QStringLiteral("a2")); // the failure brings nothing back
        // An id that is not in the list still notifies and is still told.
        p.dismiss(QStringLiteral("ghost"));
        // Two signals for two calls: the failed answer in between sent none of its own.
        QCOMPARE(changed.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(dismissals(), 2, 2000);
        // The failed dismissal left a1 on the server, so a later fetch brings it back.
        awaitTask(p.refresh());
        QCOMPARE(idsOf(p.items()), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    }
};

QTEST_GUILESS_MAIN(TestAnnouncementProvider)
#include "tst_announcement_provider.moc"
