/*
 * Runs the ticket list and the ticket thread against a simulated server. A test seeds tickets in
 * the rig, pushes a screen, waits until its phase leaves loading, then reads the child widgets and
 * the journal of requests. Faults queued in the simulator make one request fail or answer late.
 * The order matters: a ticket or fault must be in place before the request that should meet it,
 * and the journal is cleared after the first load wherever a test compares the whole list of
 * requests.
 */
#include "support_rig.h"

#include "l10n/app_localizations.h"
#include "screens/support/centered_state.h"
#include "screens/support/closed_banner.h"
#include "screens/support/composer.h"
#include "screens/support/message_bubble.h"
#include "screens/support/multi_line_field.h"
#include "screens/support/pull_to_refresh.h"
#include "screens/support/status_chip.h"
#include "screens/support/support_tickets_screen.h"
#include "screens/support/thread_header.h"
#include "screens/support/ticket_row.h"
#include "screens/support/ticket_thread_screen.h"
#include "theme/theme.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"

#include <QScrollArea>
#include <QWheelEvent>

namespace {

// Covers a single request, since times is 1: the request that meets it is disturbed and the next
// one on that path is answered normally. Tests that load a second time after a failure depend on
// this.
SimFault fault(SimFault::Kind kind, const QString &path, int delayMs = 0, int status = 500)
{
    SimFault f;
    f.kind = kind;
    f.path = path;
    f.times = 1;
    f.delayMs = delayMs;
    f.status = status;
    return f;
}

// Joins the id as it stands: t1 gives /v1/support/tickets/t1. An id with a slash or a blank is
// sent percent-encoded by the screen, so this result would not equal its request path.
QString threadPath(const QString &id)
{
    return QStringLiteral("/v1/support/tickets/") + id;
}

// A failed load ends the wait just as a shown one does, so a caller that cares about the outcome
// compares phase() afterwards. False means that the screen was still loading when qWaitFor timed
// out.
bool waitShown(const SupportTicketsScreen *screen)
{
    return QTest::qWaitFor(
        [screen] { return screen->phase() != SupportTicketsScreen::Phase::loading; });
}

// Returns true at once if the thread is already past loading, so it proves something about a
// reload if the phase went back to loading first.
bool waitShown(const TicketThreadScreen *screen)
{
    return QTest::qWaitFor(
        [screen] { return screen->phase() != TicketThreadScreen::Phase::loading; });
}

} // namespace

// Every test below builds its own SupportRig on the stack, and a data-driven test builds one for
// each row, so tickets, queued faults and journal entries do not pass from one case to the next.
class TestSupportTickets final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Literal texts such as "1m ago" and "2h ago" further down hold
    // for an English interface.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void listsTheAccountsTicketsInOrder()
    {
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 1001, QStringLiteral("Cannot connect"));
        rig.addTicket(QStringLiteral("t2"), 1002, QString(), QStringLiteral("awaiting_reply"));
        // The simulator now holds three tickets but two rows are expected, because this one
        // belongs to another account and must not reach the list.
        SimTicket other;
        other.id = QStringLiteral("t3");
        other.accountId = QStringLiteral("someone else");
        rig.sim.state().tickets().append(other);
        auto *screen = rig.push(new SupportTicketsScreen(rig.scope()));
        QVERIFY(waitShown(screen));
        QCOMPARE(screen->phase(), SupportTicketsScreen::Phase::shown);
        QCOMPARE(screen->rows().size(), 2);
        QCOMPARE(screen->rows()[0]->titleLabel()->text(), QStringLiteral("Cannot connect"));
        // No subject: the number stands in; an unknown status shows as received, muted.
        QCOMPARE(screen->rows()[1]->titleLabel()->text(), QStringLiteral("#1002"));
        QCOMPARE(screen->rows()[1]->chip()->text(), QStringLiteral("awaiting_reply"));
        // The colour rule is asked directly, by status and theme, so the check needs no painted
        // pixels.
        QCOMPARE(StatusChip::colorFor(QStringLiteral("awaiting_reply"), Theme::current()),
                 Theme::current().muted());
        QCOMPARE(screen->rows()[0]->timeLabel()->text(), QStringLiteral("1m ago"));
        QVERIFY(!screen->centeredState()->isVisibleTo(screen));
        // Opening the screen must load once; a second entry here would mean that two steps of its
        // start-up each send a request. The journal keeps the query apart from the path, so the
        // path is looked up without it.
        const auto sent = rig.sim.journalFor(QStringLiteral("/v1/support/tickets"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query, QStringLiteral("status=all"));
    }

    void listStates_data()
    {
        // Both rows end in the same centred widget, so the icon and the text are what tells an
        // account without tickets from a load that failed.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("icon");
        QTest::newRow("empty") << false << QStringLiteral("forum");
        QTest::newRow("failed") << true << QStringLiteral("error");
    }
    void listStates()
    {
        QFETCH(bool, fails);
        QFETCH(QString, icon);
        SupportRig rig;
        rig.signedIn();
        if (fails)
            rig.sim.addFault(fault(SimFault::Kind::Status, QStringLiteral("/v1/support/tickets")));
        auto *screen = rig.push(new SupportTicketsScreen(rig.scope()));
        QVERIFY(waitShown(screen));
        const auto texts = AppLocalizations::current();
        QCOMPARE(screen->phase(),
                 fails ? SupportTicketsScreen::Phase::failed : SupportTicketsScreen::Phase::shown);
        QVERIFY(screen->centeredState()->isVisibleTo(screen));
        QCOMPARE(screen->centeredState()->iconName(), icon);
        QCOMPARE(screen->centeredState()->textLabel()->text(),
                 fails ? texts->ticketsListError() : texts->ticketsEmpty());

        // Pulling down past the top loads again, from the loading state.
        rig.addTicket(QStringLiteral("t1"), 1001, QStringLiteral("Later"));
        auto *viewport =
            screen->findChild<QScrollArea *>(QStringLiteral("support_tickets_scroll"))->viewport();
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            // sendEvent delivers the event before it returns, and no event loop runs between here
            // and the phase check. The answer to the new request cannot have arrived yet, which is
            // why loading can be compared without waiting. Three upward notches of 120 make 360
            // units of wheel angle.
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        QCOMPARE(screen->phase(), SupportTicketsScreen::Phase::loading);
        QVERIFY(waitShown(screen));
        QCOMPARE(screen->rows().size(), 1);
        QVERIFY(!screen->centeredState()->isVisibleTo(screen));
    }

    void newestListLoadWins()
    {
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 1001, QStringLiteral("Stale"));
        // The first answer is worked out now and arrives late, after a newer load ended.
        rig.sim.addFault(
            fault(SimFault::Kind::LateAnswer, QStringLiteral("/v1/support/tickets"), 300));
        auto *screen = rig.push(new SupportTicketsScreen(rig.scope()));
        // The delayed answer must already hold "Stale" when the subject changes here; otherwise
        // both loads would bring the same text and the test could not tell them apart.
        rig.sim.state().tickets().first().subject = QStringLiteral("Fresh");
        auto second = screen->_refresh();
        awaitTask(std::move(second));
        QCOMPARE(screen->rows().first()->titleLabel()->text(), QStringLiteral("Fresh"));
        // 400 ms outlasts the 300 ms delay, so the old answer has had time to come in. A screen
        // that took whichever answer arrives last would turn back to "Stale" here.
        QTest::qWait(400);
        QCOMPARE(screen->phase(), SupportTicketsScreen::Phase::shown);
        QCOMPARE(screen->rows().first()->titleLabel()->text(), QStringLiteral("Fresh"));
    }

    void rowsUpdateInPlace()
    {
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 1001, QStringLiteral("One"));
        rig.addTicket(QStringLiteral("t2"), 1002, QStringLiteral("Two"));
        auto *screen = rig.push(new SupportTicketsScreen(rig.scope()));
        QVERIFY(waitShown(screen));
        const QList<TicketRow *> before = screen->rows();
        rig.sim.state().tickets().first().status = QStringLiteral("resolved");
        awaitTask(screen->_refresh());
        // Comparing lists of pointers compares addresses: equal lists mean the same row widgets in
        // the same order, with new content. Rows deleted and rebuilt would fail here, and would
        // also lose the keyboard focus if one of them had it.
        QCOMPARE(screen->rows(), before);
        QCOMPARE(screen->rows().first()->chip()->text(),
                 AppLocalizations::current()->ticketStatusResolved());
    }

    void openingAThreadAndComingBackReloadsTheList()
    {
        SupportRig rig;
        rig.signedIn();
        // The slash and the blank in the id are there for the request path checked below. t refers
        // to the ticket the simulator serves, so finish with it before adding another ticket:
        // growing a list can move its elements.
        SimTicket &t = rig.addTicket(QStringLiteral("t/1 x"), 1001, QStringLiteral("Slow"));
        t.unreadForUser = 2;
        SupportRig::addMessage(t, QStringLiteral("user"), QStringLiteral("It is slow"),
                               rig.clock.now().addSecs(-7200));
        SupportRig::addMessage(t, QStringLiteral("operator"), QStringLiteral("Try another server"),
                               rig.clock.now().addSecs(-60));
        SupportProvider &unread = rig.scope().support();
        // Brings the count to 2 first. Without this the 0 expected after reading could be nothing
        // more than the starting value.
        awaitTask(unread.refresh());
        QCOMPARE(unread.unreadCount(), 2);

        auto *screen = rig.push(new SupportTicketsScreen(rig.scope()));
        QVERIFY(waitShown(screen));
        // Drops the requests of the count and of the list, so that the exact comparison below sees
        // what opening the thread sends.
        rig.sim.clearJournal();
        // The current page is read straight after the key press, so the row has to push the thread
        // while it handles the key, not in a later turn of the event loop.
        QTest::keyClick(screen->rows().first(), Qt::Key_Return);
        auto *thread = qobject_cast<TicketThreadScreen *>(rig.navigator->currentPage());
        QVERIFY(thread);
        QVERIFY(waitShown(thread));
        QCOMPARE(thread->phase(), TicketThreadScreen::Phase::shown);
        // The id goes as one path segment.
        QCOMPARE(rig.requests(), QStringList{QStringLiteral("GET /v1/support/tickets/t%2F1%20x")});
        QCOMPARE(thread->header()->titleLabel()->text(), QStringLiteral("#1001 \u2014 Slow"));
        QCOMPARE(thread->bubbles().size(), 2);
        QCOMPARE(thread->bubbles()[0]->side(), MessageBubble::Side::user);
        QCOMPARE(thread->bubbles()[0]->timeLabel()->text(), QStringLiteral("2h ago"));
        QCOMPARE(thread->bubbles()[1]->side(), MessageBubble::Side::support);
        QCOMPARE(thread->bubbles()[1]->authorLabel()->text(),
                 AppLocalizations::current()->ticketAuthorSupport());

        // Having read it, the next count the control plane gives clears the badge.
        awaitTask(unread.refresh());
        QCOMPARE(unread.unreadCount(), 0);

        // Cleared again, so that the list request found below must come from the return to the
        // list and not from its first load.
        rig.sim.clearJournal();
        rig.navigator->pop();
        QVERIFY(QTest::qWaitFor(
            [&] { return rig.requests().contains(QStringLiteral("GET /v1/support/tickets")); }));
        QVERIFY(waitShown(screen));
    }

    void threadShowsItsBottomBar_data()
    {
        // The status is compared exactly, with its case: "Closed" does not count as closed and
        // leaves the composer in place.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("closed");
        QTest::newRow("open") << QStringLiteral("open") << false;
        QTest::newRow("resolved can be answered") << QStringLiteral("resolved") << false;
        QTest::newRow("closed") << QStringLiteral("closed") << true;
        QTest::newRow("Closed is not closed") << QStringLiteral("Closed") << false;
    }
    void threadShowsItsBottomBar()
    {
        QFETCH(QString, status);
        QFETCH(bool, closed);
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 7, QString(), status);
        auto *thread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t1")));
        QVERIFY(waitShown(thread));
        // The banner and the composer take turns: one of them shows and the other is hidden.
        // isVisibleTo asks about visibility relative to the thread, so the answer does not depend
        // on the window being on screen.
        QCOMPARE(thread->closedBanner()->isVisibleTo(thread), closed);
        QCOMPARE(thread->composer()->isVisibleTo(thread), !closed);
        // No subject: the header ends after the dash; no messages: the empty text.
        QCOMPARE(thread->header()->titleLabel()->text(), QStringLiteral("#7 \u2014 "));
        QVERIFY(
            thread->findChild<Label *>(QStringLiteral("ticket_thread_empty"))->isVisibleTo(thread));
    }

    void replying()
    {
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 7, QStringLiteral("Help"));
        auto *thread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t1")));
        QVERIFY(waitShown(thread));
        rig.sim.clearJournal();

        // Only blanks: nothing is sent and nothing is said.
        thread->composer()->field()->setPlainText(QStringLiteral("   \n "));
        QTest::mouseClick(thread->composer()->sendButton(), Qt::LeftButton);
        QVERIFY(!thread->sending());
        QVERIFY(rig.requests().isEmpty());

        thread->composer()->field()->setPlainText(QStringLiteral("  Still broken  "));
        // The task is held, not awaited, so that the state in the middle of a send can be checked.
        // _send must set sending() and disable the field and the button before its first wait for
        // these checks to pass.
        auto sending = thread->_send();
        QVERIFY(thread->sending());
        QVERIFY(!thread->composer()->field()->isEnabled());
        QVERIFY(!thread->composer()->sendButton()->isEnabled());
        // A second press while sending is ignored.
        awaitTask(thread->_send());
        awaitTask(std::move(sending));
        QVERIFY(!thread->sending());
        // One POST although _send was called twice, then one GET. The reload has to follow the
        // POST, or its answer would not hold the new reply.
        QCOMPARE(rig.requests(),
                 (QStringList{QStringLiteral("POST /v1/support/tickets/t1/messages"),
                              QStringLiteral("GET /v1/support/tickets/t1")}));
        const auto post = rig.sim.journalFor(QStringLiteral("/v1/support/tickets/t1/messages"));
        // The text goes out trimmed: "  Still broken  " is sent as "Still broken". The body is
        // compared as bytes, so the spacing of the JSON counts too.
        QCOMPARE(post.first().body, QByteArray(R"({"body":"Still broken"})"));
        QCOMPARE(thread->composer()->text(), QString());
        QCOMPARE(thread->bubbles().size(), 1);
        QCOMPARE(thread->bubbles().first()->bodyLabel()->text(), QStringLiteral("Still broken"));
        QVERIFY(rig.snackTexts().isEmpty());
    }

    void replyFailures_data()
    {
        QTest::addColumn<bool>("sendFails");
        QTest::newRow("the send fails") << true;
        QTest::newRow("the reload after an accepted send fails") << false;
    }
    void replyFailures()
    {
        QFETCH(bool, sendFails);
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 7, QStringLiteral("Help"));
        auto *thread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t1")));
        QVERIFY(waitShown(thread));
        // Queued after the first load has ended. Added earlier, the fault on the thread's own path
        // would be used up by that load and the reload after the send would succeed.
        rig.sim.addFault(fault(SimFault::Kind::Status,
                               sendFails ? QStringLiteral("/v1/support/tickets/t1/messages")
                                         : threadPath(QStringLiteral("t1"))));
        thread->composer()->field()->setPlainText(QStringLiteral("Still broken"));
        awaitTask(thread->_send());
        QVERIFY(!thread->sending());
        const auto texts = AppLocalizations::current();
        // Read from the simulator, not from the screen, so it tells whether the reply was accepted
        // whatever the user is shown.
        const int replies = int(rig.sim.state().tickets().first().messages.size());
        if (sendFails) {
            // Nothing went: the text stays for another try, and the failure says so.
            QCOMPARE(replies, 0);
            QCOMPARE(thread->composer()->text(), QStringLiteral("Still broken"));
            QCOMPARE(rig.snackTexts(), QStringList{texts->ticketSendFailed()});
            QCOMPARE(thread->phase(), TicketThreadScreen::Phase::shown);
        } else {
            // The reply went: no "failed to send" that would invite sending it again; the
            // conversation shows that it could not be loaded.
            QCOMPARE(replies, 1);
            QCOMPARE(thread->composer()->text(), QString());
            QVERIFY(rig.snackTexts().isEmpty());
            QCOMPARE(thread->phase(), TicketThreadScreen::Phase::failed);
            QCOMPARE(thread->centeredState()->textLabel()->text(), texts->ticketsListError());
            // The one-time fault is spent, so this reload succeeds and brings the reply that was
            // accepted before.
            awaitTask(thread->_reload());
            QCOMPARE(thread->bubbles().size(), 1);
        }
    }

    void newestThreadLoadWins()
    {
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 7, QStringLiteral("Stale"));
        rig.sim.addFault(fault(SimFault::Kind::LateAnswer, threadPath(QStringLiteral("t1")), 300));
        auto *thread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t1")));
        rig.sim.state().tickets().first().subject = QStringLiteral("Fresh");
        // The newer load must succeed while the first answer, which holds "Stale", is still on its
        // way. The wait of 400 ms then passes the 300 ms delay before the header is read.
        QVERIFY(awaitTask(thread->_reload()));
        QTest::qWait(400);
        QCOMPARE(thread->header()->titleLabel()->text(), QStringLiteral("#7 \u2014 Fresh"));
    }

    void leavingWhileSendingShowsNothing()
    {
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 7, QStringLiteral("Help"));
        auto *thread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t1")));
        QVERIFY(waitShown(thread));
        // The answer is a failure and is held back for 150 ms, so that the page can be popped
        // first. On a page still open, a failed send shows a message, as replyFailures checks.
        rig.sim.addFault(fault(SimFault::Kind::SlowHead,
                               QStringLiteral("/v1/support/tickets/t1/messages"), 150, 500));
        thread->composer()->field()->setPlainText(QStringLiteral("Still broken"));
        auto sending = thread->_send();
        rig.navigator->pop();
        QTRY_COMPARE(rig.navigator->depth(), 0);
        // The send outlives its page, so the task is awaited after the pop. The test no longer
        // touches the thread itself, because a popped page may already be deleted.
        awaitTask(std::move(sending));
        rig.drain();
        QVERIFY(rig.snackTexts().isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated meta-object code has to be
// included after the class, as the next line does.
QTEST_MAIN(TestSupportTickets)
#include "tst_support_tickets.moc"
