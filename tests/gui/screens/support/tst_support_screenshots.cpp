#include "support_rig.h"

#include "support/screenshot_rows.h"
#include "support/shown_texts.h"

#include "l10n/app_localizations.h"
#include "screens/support/composer.h"
#include "screens/support/message_bubble.h"
#include "screens/support/multi_line_field.h"
#include "screens/support/support_screen.h"
#include "screens/support/support_tickets_screen.h"
#include "screens/support/ticket_row.h"
#include "screens/support/ticket_thread_screen.h"

// The support pages in every look: the form empty, refused and submitting, the confirmation,
// the ticket list with every status, a conversation and a closed one.
class TestSupportScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    void form_data() { addScreenshotRows(true); }
    void form()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        SupportRig rig;
        rig.signedIn();
        rig.window.resize(variant.size());
        auto *form = rig.push(new SupportScreen(rig.scope()));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("support-form"), variant).isEmpty());
        verifyShownTexts(rig.window, {texts->supportFormTitle(), texts->supportFormDesc(),
                                      texts->supportTypeLabel(), texts->supportDescriptionLabel(),
                                      texts->supportAttachLogs(), texts->supportAnonymous(),
                                      texts->supportSubmit()});

        form->descriptionField()->setPlainText(QStringLiteral("vpn"));
        awaitTask(form->_onSubmit());
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("support-form-invalid"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {texts->supportDescriptionTooShort()});

        SimFault slow;
        slow.kind = SimFault::Kind::SlowHead;
        slow.path = QStringLiteral("/v1/support/tickets");
        slow.times = 1;
        slow.delayMs = 400;
        rig.sim.addFault(slow);
        form->descriptionField()->setPlainText(
            QStringLiteral("The connection drops every few minutes on the office network, "
                           "while it holds at home."));
        auto submitting = form->_onSubmit();
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("support-form-submitting"), variant)
                 .isEmpty());
        verifyShownTexts(rig.window, {texts->supportSubmitting()});

        KitDialog *dialog = SupportRig::dialog();
        QVERIFY(dialog);
        Screenshots::settle(30);
        QVERIFY(!Screenshots::grab(*dialog, QStringLiteral("support-success"), variant).isEmpty());
        verifyShownTexts(
            *dialog, {texts->supportSuccessTitle(),
                      texts->supportSuccessBodyWithNumber(rig.sim.state().tickets().last().number),
                      texts->close()});
        dialog->reject();
        awaitTask(std::move(submitting));
    }

    void tickets_data() { addScreenshotRows(true); }
    void tickets()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        SupportRig rig;
        rig.signedIn();
        rig.addTicket(QStringLiteral("t1"), 1041, QStringLiteral("Cannot connect from the hotel"));
        rig.addTicket(QStringLiteral("t2"), 1040, QStringLiteral("Refund for the second charge"),
                      QStringLiteral("pending"));
        rig.addTicket(QStringLiteral("t3"), 1032,
                      QStringLiteral("The speed drops to almost nothing every evening between "
                                     "eight and eleven, whichever location I choose"),
                      QStringLiteral("resolved"))
            .updatedAt = rig.clock.now().addDays(-3);
        rig.addTicket(QStringLiteral("t4"), 1017, QString(), QStringLiteral("closed")).updatedAt =
            rig.clock.now().addDays(-45);
        rig.addTicket(QStringLiteral("t5"), 1009, QStringLiteral("Invoice address"),
                      QStringLiteral("awaiting_reply"));
        rig.window.resize(variant.size());
        auto *list = rig.push(new SupportTicketsScreen(rig.scope()));
        QVERIFY(QTest::qWaitFor(
            [list] { return list->phase() == SupportTicketsScreen::Phase::shown; }));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("support-tickets"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {texts->myTickets(), texts->ticketStatusOpen(),
                                      texts->ticketStatusPending(), texts->ticketStatusResolved(),
                                      texts->ticketStatusClosed(), QStringLiteral("awaiting_reply"),
                                      QStringLiteral("#1017")});
    }

    void threads_data() { addScreenshotRows(true); }
    void threads()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        const auto texts = AppLocalizations::current();
        SupportRig rig;
        rig.signedIn();
        const QDateTime now = rig.clock.now();
        SimTicket &open = rig.addTicket(QStringLiteral("t1"), 1041,
                                        QStringLiteral("Cannot connect from the hotel"));
        SupportRig::addMessage(open, QStringLiteral("user"),
                               QStringLiteral("Since yesterday the app stays on connecting at "
                                              "the hotel. At home it works."),
                               now.addSecs(-3 * 3600));
        SupportRig::addMessage(open, QStringLiteral("system"),
                               QStringLiteral("Your request was assigned to the network team."),
                               now.addSecs(-2 * 3600));
        SupportRig::addMessage(open, QStringLiteral("operator"),
                               QStringLiteral("Thanks! Hotel networks often block the default "
                                              "port. Could you try the automatic location and "
                                              "send the logs again?"),
                               now.addSecs(-25 * 60));
        SimTicket &closed =
            rig.addTicket(QStringLiteral("t2"), 1017,
                          QStringLiteral("Refund for the second charge"), QStringLiteral("closed"));
        SupportRig::addMessage(closed, QStringLiteral("user"),
                               QStringLiteral("I was charged twice."), now.addDays(-40));
        SupportRig::addMessage(closed, QStringLiteral("operator"),
                               QStringLiteral("The second charge was refunded."), now.addDays(-39));
        rig.window.resize(variant.size());

        auto *thread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t1")));
        QVERIFY(QTest::qWaitFor(
            [thread] { return thread->phase() == TicketThreadScreen::Phase::shown; }));
        thread->composer()->field()->setPlainText(QStringLiteral("I will try it tonight."));
        QVERIFY(
            !Screenshots::capture(rig.window, QStringLiteral("support-thread"), variant).isEmpty());
        verifyShownTexts(rig.window,
                         {texts->ticketAuthorYou(), texts->ticketAuthorSystem(),
                          texts->ticketAuthorSupport(), texts->ticketSend(),
                          QStringLiteral("#1041 \u2014 Cannot connect from the hotel")});
        for (const MessageBubble *bubble : thread->bubbles())
            QVERIFY(bubble->box()->width() <= int(rig.window.width() * MessageBubble::widthShare));

        rig.navigator->pop();
        auto *closedThread = rig.push(new TicketThreadScreen(rig.scope(), QStringLiteral("t2")));
        QVERIFY(QTest::qWaitFor(
            [closedThread] { return closedThread->phase() == TicketThreadScreen::Phase::shown; }));
        QVERIFY(!Screenshots::capture(rig.window, QStringLiteral("support-thread-closed"), variant)
                     .isEmpty());
        verifyShownTexts(rig.window, {texts->ticketClosedNotice(), texts->ticketStatusClosed()});
    }
};

QTEST_MAIN(TestSupportScreenshots)
#include "tst_support_screenshots.moc"
