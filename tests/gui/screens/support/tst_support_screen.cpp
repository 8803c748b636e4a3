#include "support_rig.h"

#include "l10n/app_localizations.h"
#include "native/tavrin_ffi.h"
#include "screens/support/check_tile.h"
#include "screens/support/drop_down_field.h"
#include "screens/support/multi_line_field.h"
#include "screens/support/support_screen.h"
#include "screens/support/support_screen_state.h"
#include "screens/support/support_tickets_screen.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"

#include <QAbstractButton>

using Json = nlohmann::ordered_json;

namespace {

SimFault fault(SimFault::Kind kind, int delayMs = 0, int status = 500, QByteArray body = {})
{
    SimFault f;
    f.kind = kind;
    f.method = "POST";
    f.path = QStringLiteral("/v1/support/tickets");
    f.times = 1;
    f.delayMs = delayMs;
    f.status = status;
    f.body = std::move(body);
    return f;
}

TunnelConfig config()
{
    TunnelConfig::Fields f;
    f.server = QStringLiteral("203.0.113.5:443");
    f.sni = QStringLiteral("cdn.example.test");
    f.transport = QStringLiteral("tls");
    return TunnelConfig(std::move(f));
}

} // namespace

class TestSupportScreen final : public QObject
{
    Q_OBJECT

    static Json lastTicket(const SupportRig &rig, QByteArray *authorization = nullptr)
    {
        const auto posts = rig.sim.journalFor(QStringLiteral("/v1/support/tickets"));
        if (posts.isEmpty())
            return Json();
        if (authorization)
            *authorization = posts.last().header("Authorization");
        return Json::parse(posts.last().body.toStdString());
    }

    static void closeDialog(KitDialog *dialog)
    {
        auto *close = dialog->findChild<QAbstractButton *>(QStringLiteral("dialog_close"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
    }

private slots:
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void startsWithTheDefaults()
    {
        SupportRig rig;
        rig.signedIn();
        auto *form = rig.push(new SupportScreen(rig.scope()));
        QCOMPARE(form->state().type, SupportType::connection);
        QCOMPARE(form->typeField()->currentText(),
                 AppLocalizations::current()->supportTypeConnection());
        QVERIFY(form->attachLogsTile()->isChecked());
        QVERIFY(!form->anonymousTile()->isChecked());
        QVERIFY(!form->descriptionError()->isVisibleTo(form));
        QCOMPARE(form->counter()->text(), QStringLiteral("0/5000"));
        // Every control is named for screen readers.
        for (const QWidget *w : form->findChildren<QWidget *>()) {
            if (w->isVisibleTo(form) && w->focusPolicy() & Qt::TabFocus)
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }

    void files_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("attachLogs");
        QTest::addColumn<bool>("selected");
        QTest::newRow("with logs and a selected server") << false << true << true;
        QTest::newRow("without logs, nothing selected") << false << false << false;
        QTest::newRow("anonymous") << true << true << true;
    }
    void files()
    {
        QFETCH(bool, anonymous);
        QFETCH(bool, attachLogs);
        QFETCH(bool, selected);
        SupportRig rig;
        rig.signedIn();
        if (selected) {
            awaitTask(rig.scope().tunnel().addConfig(config()));
            awaitTask(rig.scope().tunnel().selectConfig(0));
        }
        // A few lines in the stand-in core's log, the tail that goes with a ticket.
        TavrinFFI::setKillSwitch(true);
        TavrinFFI::setDnsUpstream(QStringLiteral("9.9.9.9"));
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->typeField()->setCurrentIndex(1);
        form->descriptionField()->setPlainText(QStringLiteral("  Charged twice\tthis month \n"));
        if (!attachLogs)
            QTest::keyClick(form->attachLogsTile(), Qt::Key_Space);
        if (anonymous)
            QTest::mouseClick(form->anonymousTile(), Qt::LeftButton);
        QCOMPARE(form->state().attachLogs, attachLogs);
        QCOMPARE(form->state().anonymous, anonymous);
        rig.sim.clearJournal();
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);

        KitDialog *dialog = SupportRig::dialog();
        QVERIFY(dialog);
        const auto texts = AppLocalizations::current();
        const SimTicket &filed = rig.sim.state().tickets().last();
        QVERIFY(Screenshots::visibleTexts(dialog).contains(
            texts->supportSuccessBodyWithNumber(filed.number)));
        QByteArray authorization;
        const Json body = lastTicket(rig, &authorization);
        QCOMPARE(body.value("subject", ""), "[Billing] Charged twice this month");
        QCOMPARE(body.value("category", ""), "billing");
        QCOMPARE(body.value("body", ""), "Charged twice\tthis month");
        QCOMPARE(body.contains("anonymous"), anonymous);
        // An anonymous ticket carries nothing of the account: no token, no e-mail, no plan.
        QCOMPARE(authorization.isEmpty(), anonymous);
        QVERIFY(filed.accountId.isEmpty() == anonymous);
        const Json context = body.value("context", Json::object());
        QCOMPARE(context.value("platform", ""), UserAgent::platform().toStdString());
        QCOMPARE(context.value("app_version", ""), UserAgent::value().toStdString());
        QCOMPARE(context.value("tunnel_state", ""), "disconnected");
        QCOMPARE(context.contains("email"), !anonymous);
        QCOMPARE(context.contains("plan"), !anonymous);
        if (!anonymous)
            QCOMPARE(context.value("email", ""), SupportRig::email().toStdString());
        QCOMPARE(context.contains("active_server"), selected);
        if (selected) {
            QCOMPARE(context.value("active_server", ""), "203.0.113.5:443");
            QCOMPARE(context.value("active_strategy", ""), "cdn.example.test");
            QCOMPARE(context.value("transport", ""), "tls");
        }
        QCOMPARE(body.contains("logs"), attachLogs);
        if (attachLogs) {
            const QString logs = QString::fromStdString(body.value("logs", ""));
            QVERIFY2(logs.contains(QStringLiteral("kill switch on")), qPrintable(logs));
            QVERIFY(logs.contains(QStringLiteral("DNS upstream 9.9.9.9")));
            QVERIFY(!logs.endsWith(u'\n'));
        }

        // Closing the dialog closes the form too.
        closeDialog(dialog);
        QVERIFY(QTest::qWaitFor([&] { return rig.navigator->depth() == 0; }));
    }

    void successWithoutANumber()
    {
        SupportRig rig;
        rig.signedIn();
        rig.sim.addFault(fault(SimFault::Kind::Status, 0, 201, R"({"id":"t","number":"42"})"));
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->descriptionField()->setPlainText(QStringLiteral("It drops every hour"));
        auto submitting = form->_onSubmit();
        KitDialog *dialog = SupportRig::dialog();
        QVERIFY(dialog);
        QVERIFY(Screenshots::visibleTexts(dialog).contains(
            AppLocalizations::current()->supportSuccessBody()));
        dialog->reject();
        awaitTask(std::move(submitting));
        QVERIFY(QTest::qWaitFor([&] { return rig.navigator->depth() == 0; }));
    }

    void tooShort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nine letters among blanks") << QStringLiteral("   abcdefghi \n ") << true;
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("ten letters") << QStringLiteral("abcdefghij") << false;
    }
    void tooShort()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        SupportRig rig;
        rig.signedIn();
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->descriptionField()->setPlainText(text);
        rig.sim.clearJournal();
        auto submitting = form->_onSubmit();
        QCOMPARE(form->descriptionError()->isVisibleTo(form), refused);
        QCOMPARE(form->descriptionField()->hasError(), refused);
        if (refused) {
            QCOMPARE(form->descriptionError()->text(),
                     AppLocalizations::current()->supportDescriptionTooShort());
            QVERIFY(!form->state().submitting);
            awaitTask(std::move(submitting));
            QVERIFY(rig.sim.journalFor(QStringLiteral("/v1/support/tickets")).isEmpty());
            return;
        }
        KitDialog *dialog = SupportRig::dialog();
        QVERIFY(dialog);
        dialog->reject();
        awaitTask(std::move(submitting));
        QCOMPARE(lastTicket(rig).value("body", ""), "abcdefghij");
    }

    void whileSubmitting()
    {
        SupportRig rig;
        rig.signedIn();
        rig.sim.addFault(fault(SimFault::Kind::SlowHead, 200));
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->descriptionField()->setPlainText(QStringLiteral("It drops every hour"));
        rig.sim.clearJournal();
        auto submitting = form->_onSubmit();
        QVERIFY(form->state().submitting);
        for (QWidget *control : std::initializer_list<QWidget *>{
                 form->typeField(), form->descriptionField(), form->attachLogsTile(),
                 form->anonymousTile(), form->submitButton()})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QCOMPARE(form->submitButton()->accessibleName(),
                 AppLocalizations::current()->supportSubmitting());
        // A second press files nothing more.
        awaitTask(form->_onSubmit());
        KitDialog *dialog = SupportRig::dialog();
        QVERIFY(dialog);
        dialog->reject();
        awaitTask(std::move(submitting));
        QCOMPARE(rig.sim.journalFor(QStringLiteral("/v1/support/tickets")).size(), 1);
    }

    void failureKeepsTheForm()
    {
        SupportRig rig;
        rig.signedIn();
        rig.sim.addFault(fault(SimFault::Kind::Status, 0, 503));
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->typeField()->setCurrentIndex(2);
        form->descriptionField()->setPlainText(QStringLiteral("Something odd happened"));
        QTest::mouseClick(form->attachLogsTile(), Qt::LeftButton);
        QTest::mouseClick(form->anonymousTile(), Qt::LeftButton);
        awaitTask(form->_onSubmit());
        QCOMPARE(rig.snackTexts(), QStringList{AppLocalizations::current()->supportFailure()});
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(form->state().type, SupportType::other);
        QCOMPARE(form->descriptionField()->text(), QStringLiteral("Something odd happened"));
        QVERIFY(!form->attachLogsTile()->isChecked());
        QVERIFY(form->anonymousTile()->isChecked());
        QVERIFY(form->submitButton()->isEnabled());
        QCOMPARE(rig.navigator->depth(), 1);
    }

    void leavingWhileFilingShowsNothing()
    {
        SupportRig rig;
        rig.signedIn();
        rig.sim.addFault(fault(SimFault::Kind::SlowHead, 150));
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->descriptionField()->setPlainText(QStringLiteral("It drops every hour"));
        auto submitting = form->_onSubmit();
        rig.navigator->pop();
        awaitTask(std::move(submitting));
        rig.drain();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(rig.snackTexts().isEmpty());
        QCOMPARE(rig.sim.state().tickets().size(), 1); // filed all the same
    }

    void descriptionStopsAtItsLimit()
    {
        SupportRig rig;
        rig.signedIn();
        auto *form = rig.push(new SupportScreen(rig.scope()));
        MultiLineField *field = form->descriptionField();
        field->setPlainText(QString(4998, u'a'));
        field->moveCursor(QTextCursor::End);
        field->insertPlainText(QStringLiteral("bcdef"));
        QCOMPARE(field->text().size(), 5000);
        QVERIFY(field->text().endsWith(QStringLiteral("abc")));
        QCOMPARE(form->counter()->text(), QStringLiteral("5000/5000"));
        QTest::keyClick(field, Qt::Key_X);
        QCOMPARE(field->text().size(), 5000);
    }

    void ticketsActionOpensTheList()
    {
        SupportRig rig;
        rig.signedIn();
        auto *form = rig.push(new SupportScreen(rig.scope()));
        QCOMPARE(form->ticketsButton()->accessibleName(), AppLocalizations::current()->myTickets());
        QTest::mouseClick(form->ticketsButton(), Qt::LeftButton);
        QVERIFY(qobject_cast<SupportTicketsScreen *>(rig.navigator->currentPage()));
        QCOMPARE(rig.navigator->depth(), 2);
    }

    void languageAndThemeChangeInPlace()
    {
        SupportRig rig;
        rig.signedIn();
        auto *form = rig.push(new SupportScreen(rig.scope()));
        form->typeField()->setCurrentIndex(1);
        form->descriptionField()->setPlainText(QStringLiteral("short"));
        awaitTask(form->_onSubmit());
        QVERIFY(form->descriptionError()->isVisibleTo(form));
        const QList<QWidget *> before = form->findChildren<QWidget *>();

        ScreenshotVariant{ThemeBrightness::dark, QStringLiteral("fa"), false}.apply();
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&rig.window, &change);
        const auto fa = AppLocalizations::current();
        QCOMPARE(form->findChild<AppBar *>()->title()->text(), fa->supportFormTitle());
        QCOMPARE(form->typeField()->currentText(), fa->supportTypeBilling());
        QCOMPARE(form->descriptionError()->text(), fa->supportDescriptionTooShort());
        QCOMPARE(form->attachLogsTile()->accessibleName(), fa->supportAttachLogs());
        QCOMPARE(form->descriptionField()->text(), QStringLiteral("short"));
        QVERIFY(form->descriptionError()->isVisibleTo(form));
        QCOMPARE(form->findChildren<QWidget *>(), before);
        QCOMPARE(form->layoutDirection(), Qt::RightToLeft);
        ScreenshotVariant{}.apply();
        QCoreApplication::sendEvent(&rig.window, &change);
    }

    void context_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("selected");
        QTest::newRow("signed in, a server selected") << false << true;
        QTest::newRow("anonymous, nothing selected") << true << false;
    }
    void context()
    {
        QFETCH(bool, anonymous);
        QFETCH(bool, selected);
        SupportRig rig;
        AccountProvider &account = rig.signedIn();
        QVERIFY(QTest::qWaitFor([&] { return account.me().has_value(); }));
        if (selected) {
            awaitTask(rig.scope().tunnel().addConfig(config()));
            awaitTask(rig.scope().tunnel().selectConfig(0));
        }
        const SupportContext c =
            SupportScreenState::context(rig.scope().tunnel(), account, anonymous);
        QCOMPARE(c.tunnelState, QStringLiteral("disconnected"));
        QCOMPARE(c.activeServer.isEmpty(), !selected);
        QCOMPARE(c.activeStrategy.isEmpty(), !selected);
        QCOMPARE(c.transport.isEmpty(), !selected);
        QCOMPARE(c.email, anonymous ? QString() : SupportRig::email());
        QCOMPARE(c.plan.isEmpty(), anonymous);
    }
};

QTEST_MAIN(TestSupportScreen)
#include "tst_support_screen.moc"
