/*
 * Exercises linking and removing sign-in methods by pressing the page's real buttons and answering
 * the dialogs that follow. A test signs in with an e-mail or a passphrase account, pushes the
 * page, clicks a tile's button and then confirms or cancels. The page's busy() marks an action
 * under way, so the tests wait for it to drop before they judge the outcome. That outcome is read
 * in several places: the tiles, the snack messages, the simulator's own account record and the
 * number of requests sent.
 */
#include "account_rig.h"

#include "l10n/app_localizations.h"
#include "screens/account/attach_email_dialog.h"
#include "screens/account/auth_methods_screen.h"
#include "screens/account/method_tile.h"
#include "screens/account/passphrase_disclosure.h"
#include "screens/signin/labeled_field.h"
#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

using namespace std::chrono_literals;

namespace {
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// The e-mail form of the dialog on screen, once it is there.
AttachEmailDialog *emailForm()
{
    // Null if no dialog is up or the one on screen holds no e-mail form; callers check before
    // using it.
    KitDialog *shown = AccountRig::dialog();
    return shown ? shown->findChild<AttachEmailDialog *>() : nullptr;
}
} // namespace

// The sign-in methods page against the simulated control plane: linking and removing the
// passphrase and e-mail, the owner's confirmation before a link, the one-time passphrase
// dialog, and the messages of refusals.
class TestAuthMethodsScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the data functions too, so the texts() stored in their rows are in
    // the default language.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void rows()
    {
        AccountRig rig;
        rig.signIn();
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        // signIn() gives an account whose only method is the e-mail, which is why the passphrase
        // tile below offers Link.
        QVERIFY(page->emailTile()->linked());
        QVERIFY(page->emailTile()->deleteButton()->isVisible());
        QCOMPARE(page->emailTile()->row()->subtitleLabel()->text(), AccountRig::email());
        QVERIFY(!page->passphraseTile()->linked());
        QVERIFY(page->passphraseTile()->linkButton()->isVisible());
        // Google is shown, never changed.
        QVERIFY(page->googleTile()->linkButton()->isHidden());
        QVERIFY(page->googleTile()->deleteButton()->isHidden());
        // Google is not linked here, so there is no check mark, and the subtitle points to signing
        // in with Google instead.
        QVERIFY(page->googleTile()->checkMark()->isHidden());
        QCOMPARE(page->googleTile()->row()->subtitleLabel()->text(),
                 texts()->amLinkViaGoogleSignin());
    }

    // Linking a passphrase asks the owner first; only a yes reaches the control plane, and the
    // passphrase is shown once, in a dialog that Escape does not close.
    void attachPassphrase_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void attachPassphrase()
    {
        QFETCH(bool, owner);
        AccountRig rig;
        rig.signIn();
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        QTest::mouseClick(page->passphraseTile()->linkButton(), Qt::LeftButton);
        // The page is already busy while the owner is being asked, before any request has gone
        // out.
        QVERIFY(page->busy());
        // Without an app lock the gate warns and lets the owner decide.
        QVERIFY(AccountRig::press(owner ? u"dialog_confirm"_qs : u"dialog_cancel"_qs));
        if (!owner) {
            QTRY_VERIFY(!page->busy());
            // Lets a request that was wrongly sent show up before the count is expected to be 0.
            rig.drain();
            QCOMPARE(rig.count(u"POST /v1/me/auth/passphrase"_qs), 0);
            return;
        }
        KitDialog *shown = nullptr;
        // The confirmation may still be the active modal window for a moment, so this retries
        // until the one in front contains the disclosure. The assignment inside the condition
        // keeps that dialog for the checks below.
        QTRY_VERIFY((shown = qobject_cast<KitDialog *>(QApplication::activeModalWidget())) &&
                    shown->findChild<PassphraseDisclosure *>());
        auto *disclosure = shown->findChild<PassphraseDisclosure *>();
        const QString passphrase = disclosure->passphraseLabel()->text();
        QVERIFY(!passphrase.isEmpty());
        // Asks the simulator whether the text on the label really opens this account, since a
        // label that is merely filled would prove little.
        QVERIFY(rig.sim.state().checkPassphrase(*rig.account(), passphrase));
        // The request is done, but the page stays busy until the owner has put the passphrase
        // away, and the other tiles cannot be used meanwhile.
        QVERIFY(page->busy());
        QVERIFY(!page->emailTile()->deleteButton()->isEnabled());
        QTest::mouseClick(disclosure->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), passphrase);
        QTest::keyClick(shown, Qt::Key_Escape);
        // The same dialog must still be in front after Escape; only its own button closes it.
        QCOMPARE(QApplication::activeModalWidget(), shown);
        QVERIFY(AccountRig::press(u"passphrase_saved"_qs));
        QTRY_VERIFY(!page->busy());
        QTRY_VERIFY(page->passphraseTile()->linked());
        // Looks for the copy message among the snacks and does not insist that it is the only one.
        QVERIFY(rig.snackTexts().contains(texts()->copied()));
    }

    void attachEmail_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken"); // another account's address, "" none
        QTest::addColumn<QString>("message");
        QTest::newRow("linked, sent trimmed")
            << u"  new@example.test "_qs << QString() << texts()->amEmailLinkedCheckInbox();
        QTest::newRow("taken") << u"other@example.test"_qs << u"other@example.test"_qs
                               << texts()->amEmailTaken();
    }
    void attachEmail()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, message);
        AccountRig rig;
        // The address must belong to someone else before the link is tried, or the control plane
        // would have no reason to refuse it.
        if (!taken.isEmpty())
            rig.sim.addEmailAccount(taken, u"another pass 9"_qs);
        rig.signInByPassphrase();
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        QVERIFY(!page->emailTile()->linked());
        QTest::mouseClick(page->emailTile()->linkButton(), Qt::LeftButton);
        AttachEmailDialog *form = emailForm();
        QVERIFY(form);
        // Checked only on submit: a short password keeps the dialog open with its message.
        form->emailField()->setText(typed);
        form->passwordField()->setText(u"short"_qs);
        // The submit button is looked up from the dialog, not from the form inside it.
        QTest::mouseClick(
            KitDialog::of(form)->findChild<QAbstractButton *>(u"attach_email_submit"_qs),
            Qt::LeftButton);
        QCOMPARE(form->passwordField()->errorText(), texts()->amPasswordTooShort());
        // The password was refused in the form itself, so no action has started on the page.
        QVERIFY(!page->busy());
        form->passwordField()->setText(u"long enough"_qs);
        // Return in the password field submits just as the button does.
        QTest::keyClick(form->passwordField()->input(), Qt::Key_Return);
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs)); // the owner, without an app lock
        QTRY_VERIFY(!page->busy());
        // Compares the whole list, so the earlier password message must have stayed in the form
        // and not become a snack.
        QTRY_COMPARE(rig.snackTexts(), QStringList{message});
        if (taken.isEmpty()) {
            // Read from the simulator's account, so it shows what was actually sent; the tile
            // below shows what the client made of it.
            QCOMPARE(rig.account()->email, typed.trimmed());
            QTRY_VERIFY(page->emailTile()->linked());
            QCOMPARE(page->emailTile()->row()->subtitleLabel()->text(), typed.trimmed());
        } else {
            QVERIFY(!page->emailTile()->linked());
        }
    }

    // Cancel or Escape on the e-mail form starts nothing and leaves the page free.
    void closedFormStartsNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }
    void closedFormStartsNothing()
    {
        QFETCH(bool, escape);
        AccountRig rig;
        rig.signInByPassphrase();
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        QTest::mouseClick(page->emailTile()->linkButton(), Qt::LeftButton);
        AttachEmailDialog *form = emailForm();
        QVERIFY(form);
        // Both fields get acceptable values, so nothing but closing the form can be what holds the
        // request back.
        form->emailField()->setText(u"new@example.test"_qs);
        form->passwordField()->setText(u"long enough"_qs);
        if (escape) {
            QTest::keyClick(KitDialog::of(form), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activeModalWidget());
        } else {
            QVERIFY(AccountRig::press(u"dialog_cancel"_qs));
        }
        // Waits for stray work first; otherwise a request that was merely late would pass as none.
        rig.drain();
        QVERIFY(!page->busy());
        QCOMPARE(rig.count(u"POST /v1/me/auth/email"_qs), 0);
        QVERIFY(page->emailTile()->linkButton()->isEnabled());
    }

    // signIn() gives an e-mail account only, so "the only one" makes sense just for the e-mail. A
    // row with the passphrase as the only method would fail at the linked() check.
    void detach_data()
    {
        QTest::addColumn<bool>("email");      // else the passphrase
        QTest::addColumn<bool>("onlyMethod"); // the control plane refuses the last one
        QTest::addColumn<QString>("message");
        QTest::newRow("email, the only one") << true << true << texts()->amLastAuthMethod();
        QTest::newRow("email") << true << false << texts()->amEmailDeleted();
        QTest::newRow("passphrase") << false << false << texts()->amPassphraseDeleted();
    }
    void detach()
    {
        QFETCH(bool, email);
        QFETCH(bool, onlyMethod);
        QFETCH(QString, message);
        AccountRig rig;
        rig.signIn();
        // The second method is added and the record refreshed before the page opens, so removing
        // either one leaves the other.
        if (!onlyMethod) {
            rig.sim.state().assignPassphrase(*rig.account());
            awaitTask(rig.scope().account().refreshMe());
        }
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        MethodTile *tile = email ? page->emailTile() : page->passphraseTile();
        QVERIFY(tile->linked());
        QTest::mouseClick(tile->deleteButton(), Qt::LeftButton);
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs));
        QTRY_VERIFY(!page->busy());
        QTRY_COMPARE(rig.snackTexts(), QStringList{message});
        // One request is expected even for the last method: the client does send it, and the
        // refusal comes from the control plane.
        QCOMPARE(
            rig.count(email ? u"DELETE /v1/me/auth/email"_qs : u"DELETE /v1/me/auth/passphrase"_qs),
            1);
        // After a refusal the tile stays linked (onlyMethod true, linked true); after a removal it
        // does not (false, false).
        QTRY_COMPARE(tile->linked(), onlyMethod);
    }

    // A refusal the page has no words for names its status, never the body the server sent.
    void refusalShowsNoServerBody()
    {
        AccountRig rig;
        rig.signIn();
        rig.sim.state().assignPassphrase(*rig.account());
        awaitTask(rig.scope().account().refreshMe());
        auto *page = rig.push(new AuthMethodsScreen(rig.scope()));
        // The body carries a trace on purpose. The snack list is compared as a whole, so any piece
        // of it in the message would fail the test.
        rig.answer("DELETE", u"/v1/me/auth/passphrase"_qs, 500,
                   "{\"error\":\"internal\",\"trace\":\"db at 10.0.0.7\"}");
        QTest::mouseClick(page->passphraseTile()->deleteButton(), Qt::LeftButton);
        QVERIFY(AccountRig::press(u"dialog_confirm"_qs));
        QTRY_COMPARE(rig.snackTexts(), QStringList{texts()->amActionFailed(u"HTTP 500"_qs)});
        // A failed removal must leave the tile as it was.
        QVERIFY(page->passphraseTile()->linked());
    }
};

QTEST_MAIN(TestAuthMethodsScreen)
#include "tst_auth_methods_screen.moc"
