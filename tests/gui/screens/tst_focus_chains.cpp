/*
 * Compares the Tab order of the application's screens with a table. screens_data fills the table
 * with a language, a screen and its expected stops; screens builds that screen in a window of its
 * own, lets it settle, switches the language in place if needed, and compares the focus chain with
 * the stops. The screen's name links the two halves: a name in the table needs a branch in
 * screens, or the row fails. The interface language is shared by the whole process, so it must be
 * applied before the expected texts are read and be English again before the next row starts.
 */
#include "support/app_scope_rig.h"
#include "support/focus_chain.h"
#include "support/screenshot.h"

#include "app/apply_language.h"
#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "l10n/app_localizations.h"
#include "screens/account/account_screen.h"
#include "screens/lock/pin_lock_screen.h"
#include "screens/logs/log_screen.h"
#include "screens/onboarding/setup_wizard.h"
#include "screens/onboarding/tour_view.h"
#include "screens/qr/qr_approve_confirm_screen.h"
#include "screens/qr/qr_login_display_screen.h"
#include "screens/routes/locations_view.h"
#include "screens/routes/policy_rules_screen.h"
#include "screens/routes/routes_screen.h"
#include "screens/settings/app_settings_screen.h"
#include "screens/settings/pin_setup_screen.h"
#include "screens/settings/security_settings_screen.h"
#include "screens/signin/login_code_screen.h"
#include "screens/signin/passphrase_login_screen.h"
#include "screens/signin/passphrase_signup_screen.h"
#include "screens/signin/sign_in_context.h"
#include "screens/speedtest/speed_test_screen.h"
#include "screens/stats/stats_screen.h"
#include "screens/support/support_screen.h"
#include "screens/support/support_tickets_screen.h"
#include "screens/support/ticket_thread_screen.h"
#include "sim_records.h"
#include "stats/stats_screen_state.h"
#include "util/async.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

// Every screen's Tab order as a keyboard user walks it from the window's first focus: each stop
// named in the interface language, in reading order, and no stop a screen reader cannot name.
class TstFocusChains final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs the widget kit's timings at a hundredth of their length, so that a 300 ms
        // transition would take 3 ms. The many page changes would otherwise add up.
        KitTimings::setCurrent(KitTimings().scaled(0.01));
        applyLanguage(QStringLiteral("en"));
    }

    // Each screen in English, and switched to Persian while shown: the names follow the
    // language in place.
    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<FocusStop>>("stops");
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("fa")}) {
            // addRows reads the texts of the current language and stores them in the rows as plain
            // strings, so the switch has to come first. Later switches do not change what a row
            // expects.
            applyLanguage(language);
            addRows(language);
        }
        // The table is left in Persian by the last pass. Without this the first screen would be
        // built in Persian instead of English.
        applyLanguage(QStringLiteral("en"));
    }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QFETCH(QList<FocusStop>, stops);
        // Declared before the window on purpose of order: locals are destroyed in reverse, so the
        // window and the screens in it go first, while the scope they refer to still exists.
        AppScopeRig rig;
        QVERIFY(rig.started);
        QWidget window;
        // A narrow window, and the expected order depends on it: on the routes screen the segments
        // stand at the bottom and so come after the cards.
        window.resize(400, 760);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new Navigator;
        column->addWidget(navigator);
        new SnackBarHost(&window);

        SignInContext context;
        // Points into the rig and does not own the account, so the context is good for no longer
        // than the rig.
        context.account = &rig.loadedAccount();
        const auto push = [&](QWidget *page) {
            // A blank root goes in first, so that the page has something beneath it to go back to;
            // the rows of most pushed pages expect a back button.
            navigator->setRoot(new QWidget);
            // The push is not awaited, so the page may still be on its way in when the lambda
            // returns. The wait for the current page further down covers that.
            startDetached(navigator->push(page), QStringLiteral("page"));
            return page;
        };
        // The widget inside which the chain is compared. It stays null if no branch below knows
        // the screen's name.
        QWidget *scope = nullptr;
        if (screen == u"sign-in") {
            auto *gate = new AuthGate(rig.scope());
            navigator->setRoot(gate);
            // The gate decides for itself which screen to show, so the row has to wait until it
            // has settled on sign-in.
            QTRY_COMPARE(gate->screen(), AuthGateScreen::signIn);
            scope = gate;
        } else if (screen == u"code") {
            scope = push(new LoginCodeScreen(context));
        } else if (screen == u"account number") {
            scope = push(new PassphraseLoginScreen(context));
        } else if (screen.startsWith(u"sign-up")) {
            // Serves both "sign-up" and "sign-up credentials": the second starts from the same
            // form and goes on to its result.
            auto *page = new PassphraseSignupScreen(context);
            scope = push(page);
            if (screen == u"sign-up credentials") {
                // The window is shown while the form is still up, so the credentials replace a
                // form that could already hold the focus. The row then expects the first copy
                // button to have it.
                FocusChain::shownFirstFocus(window);
                awaitTask(page->generate());
                QVERIFY(page->result().has_value());
            }
        } else if (screen == u"PIN lock") {
            // Set as the root, with nothing beneath it, and so its row expects no back button.
            navigator->setRoot(scope = new PinLockScreen(rig.scope().lock(), {}));
        } else if (screen == u"PIN set-up") {
            scope = push(new PinSetupScreen);
        } else if (screen == u"security") {
            scope = push(new SecuritySettingsScreen(rig.scope().lock()));
        } else if (screen == u"security, lock turned on") {
            // The PIN's rows come after the page is built; they still read before the card below.
            scope = push(new SecuritySettingsScreen(rig.scope().lock()));
            // Lets the page finish before the PIN is set, so that the lock's rows join a page
            // already in place. With the PIN set first they could be built in order and the harder
            // case would go untested.
            Screenshots::settle(30);
            QVERIFY(awaitTask(rig.scope().lock().setPin(QStringLiteral("1111"))));
        } else if (screen == u"settings") {
            scope = push(new AppSettingsScreen(rig.scope(), {}));
        } else if (screen == u"speed test") {
            scope = push(new SpeedTestScreen(rig.scope().tunnel(), rig.prefs));
        } else if (screen == u"usage") {
            rig.signedIn();
            auto *page = new StatsScreen(rig.scope().account());
            scope = push(page);
            // Waits for the load to end, whether it succeeded or not, so that the chain is not
            // compared while the page is still changing.
            QTRY_VERIFY(page->state().phase() != StatsScreenState::Phase::loading);
        } else if (screen == u"connect") {
            rig.signedIn();
            navigator->setRoot(scope = new MainScreen(rig.scope()));
        } else if (screen == u"QR sign-in") {
            scope = push(new QrLoginDisplayScreen(rig.scope().account()));
        } else if (screen == u"QR approval") {
            rig.signedIn();
            scope = push(new QrApproveConfirmScreen(rig.scope().account(), rig.scope().lock(),
                                                    QStringLiteral("nonce")));
        } else if (screen == u"routes") {
            rig.signedIn();
            auto *page = new RoutesScreen(rig.scope());
            scope = push(page);
            QTRY_VERIFY(page->locations()->loadStage() == LocationsView::Load::Stage::done);
            // The probes run on after the list has loaded, and the cards should have stopped
            // changing before they are compared. They get 10 seconds, where QTRY_VERIFY allows 5.
            QTRY_VERIFY_WITH_TIMEOUT(page->locations()->probeDone(), 10000);
        } else if (screen == u"policies") {
            rig.signedIn();
            scope = push(new RoutesScreen(rig.scope(), RoutesScreen::policiesSegment));
        } else if (screen == u"list rules") {
            rig.signedIn();
            scope = push(new PolicyRulesScreen(rig.scope(), QStringLiteral("Work")));
        } else if (screen == u"log") {
            scope = push(new LogScreen);
        } else if (screen == u"support form") {
            rig.signedIn();
            scope = push(new SupportScreen(rig.scope()));
        } else if (screen == u"support tickets" || screen == u"ticket thread") {
            rig.signedIn();
            // Both screens use this ticket, and it must be in the simulator before either one
            // loads. It carries the signed-in account's id, because the list leaves out tickets of
            // other accounts. Its subject is the name expected for the row.
            SimTicket ticket;
            ticket.id = QStringLiteral("t1");
            ticket.number = 1001;
            ticket.accountId = rig.accountId;
            ticket.subject = QStringLiteral("Cannot connect");
            rig.sim.state().tickets().append(ticket);
            if (screen == u"support tickets") {
                auto *page = new SupportTicketsScreen(rig.scope());
                scope = push(page);
                QTRY_COMPARE(page->phase(), SupportTicketsScreen::Phase::shown);
            } else {
                auto *page = new TicketThreadScreen(rig.scope(), ticket.id);
                scope = push(page);
                QTRY_COMPARE(page->phase(), TicketThreadScreen::Phase::shown);
            }
        } else if (screen == u"account") {
            rig.signedIn();
            scope = push(new AccountScreen(rig.scope()));
        } else if (screen == u"setup assistant") {
            scope = push(new SetupWizard(rig.scope().tunnel(), rig.prefs));
        } else if (screen == u"guided tour") {
            // The tour replayed over the signed-in main screen.
            rig.signedIn();
            // The gate, not this test, puts up the tour once the replay is asked for. The window
            // is shown and the page awaited, and the scope is then taken from the navigator
            // instead of from a widget made here.
            navigator->setRoot(new AuthGate(rig.scope()));
            awaitTask(rig.scope().onboarding().replay());
            FocusChain::shownFirstFocus(window);
            QTRY_VERIFY(qobject_cast<TourView *>(navigator->currentPage()));
            scope = navigator->currentPage();
        }
        // Fails a row whose screen name matches no branch, before the null pointer is used.
        QVERIFY(scope);
        QWidget *first = FocusChain::shownFirstFocus(window);
        // A screen may stand as the root or as a pushed page, so either place will do. The wait
        // lets a push that was started without being awaited arrive.
        QTRY_VERIFY(navigator->currentPage() == scope || navigator->rootPage() == scope);
        Screenshots::settle(30);
        if (language != u"en") {
            // The switch comes after the screen is up and settled. A text set once in a
            // constructor would then keep its English wording and fail, whereas a screen built in
            // Persian would hide that.
            applyLanguage(language);
            Screenshots::settle(30);
        }
        // Read again at this point because the switch may have rebuilt widgets: the one focused
        // before could be gone, or the focus could have moved.
        first = QApplication::focusWidget();
        // With the variable set, the chain is compared with an empty list and the result printed,
        // which helps when a row of the table has to be written or changed.
        if (qEnvironmentVariableIsSet("FOCUS_DUMP"))
            qWarning("%s", qPrintable(FocusChain::differences(first, scope, {})));
        // Checked apart from the chain, so that a wrong starting point is reported as such. The
        // list of stops must have at least one entry, since first() is read without a test.
        QVERIFY2(first && first->objectName() == stops.first().objectName,
                 qPrintable(u"first focus: "_qs + (first ? first->objectName() : u"none"_qs)));
        // An empty string means that the chain agrees with the list; otherwise the text says where
        // they differ and becomes the failure message.
        const QString problem = FocusChain::differences(first, scope, stops);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Tab really walks that way: one press reaches the second stop.
        if (stops.size() > 1) {
            // A real key press also passes through the widgets' own key handling, which reading
            // the chain does not. A row with one stop, such as QR sign-in, has no second one to
            // reach and skips this.
            QTest::keyClick(first, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), stops.at(1).objectName);
        }
        // Takes pushed pages off while the rig is still there, so that the pushes started without
        // being awaited can come to an end before the objects they use are destroyed.
        navigator->popToRoot();
        rig.drain();
        // The next row must build its screen in English, or its own switch to Persian would change
        // nothing.
        applyLanguage(QStringLiteral("en"));
    }

private:
    // Adds one row per screen for the language now applied. The stops start at the widget that has
    // the focus first, not at the top of the window. The chain is a ring, so whatever stands above
    // that widget comes at the end of the list.
    static void addRows(const QString &language)
    {
        // Holds the texts of the language that screens_data has just applied. Names written as
        // literals, such as "Email" and "QR", are expected to read the same in both languages.
        const auto t = AppLocalizations::current();
        const FocusStop back{QStringLiteral("back_button"), t->wizardBack()};
        // Starts a row and fills its first two columns, then hands it back so that the caller can
        // stream the stops as the third. This order must match the addColumn calls. The name joins
        // both values, as in "fa, sign-in", which keeps it different for each language.
        const auto row = [&language](const char *screen) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(language), screen)
                   << language << QString::fromLatin1(screen);
        };
        // The sign-in screen starts at the e-mail address; the two segments above it come last,
        // round the chain.
        row("sign-in") << QList<FocusStop>{
            {QStringLiteral("login-email"), QStringLiteral("Email")},
            {QStringLiteral("login-password"), QStringLiteral("Password")},
            {QStringLiteral("login-password-reveal"), t->showPassword()},
            {QStringLiteral("login-submit"), t->lgSignIn()},
            {QStringLiteral("login-with-code"), t->lcEntry()},
            {QStringLiteral("login-with-passphrase"), t->lgPassphrase()},
            {QStringLiteral("login-qr"), QStringLiteral("QR")},
            {QStringLiteral("login-scan-qr"), t->lgScanQr()},
            {QStringLiteral("login-tabs_0"), t->tabSignIn()},
            {QStringLiteral("login-tabs_1"), t->tabSignUp()},
        };
        // The address field has the focus first, so the back button in the title bar above it
        // comes round last. The same holds for the other forms that end with back.
        row("code") << QList<FocusStop>{
            {QStringLiteral("login-code-email"), t->lcEmail()},
            {QStringLiteral("login-code-send"), t->lcSendCode()},
            back,
        };
        // The button that reveals the passphrase is a stop of its own right after the field, so it
        // needs a name of its own.
        row("account number") << QList<FocusStop>{
            {QStringLiteral("passphrase-login-number"), t->pliAccountNumber()},
            {QStringLiteral("passphrase-login-passphrase"), t->pliPassphrase()},
            {QStringLiteral("passphrase-login-passphrase-reveal"), t->showPassword()},
            {QStringLiteral("passphrase-login-submit"), t->pliSignIn()},
            back,
        };
        // The form before anything is generated; the next row is the same page afterwards, when
        // the credentials have taken the place of these buttons.
        row("sign-up") << QList<FocusStop>{
            {QStringLiteral("signup-referral-link"), t->referralHaveCode()},
            {QStringLiteral("signup-generate"), t->psuGenerate()},
            back,
        };
        // Each copy button names what it copies.
        row("sign-up credentials") << QList<FocusStop>{
            {QStringLiteral("signup-account-number-copy"),
             t->copy() + QStringLiteral(": ") + t->psuAccountNumber()},
            {QStringLiteral("signup-passphrase-copy"),
             t->copy() + QStringLiteral(": ") + t->psuPassphrase()},
            {QStringLiteral("signup-copy-both"), t->passphraseCopyBoth()},
            {QStringLiteral("signup-save-file"), t->passphraseDownload()},
            {QStringLiteral("signup-saved"), t->psuSavedCheckbox()},
            back,
        };
        // Twelve stops: the digits 1 to 9, then 0, then backspace and the link for a forgotten
        // PIN. QString::number writes Western digits whatever the language, so the keys are
        // expected to keep those names in Persian too.
        QList<FocusStop> keys;
        for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
            keys.append({QStringLiteral("keypad_%1").arg(digit), QString::number(digit)});
        keys.append({QStringLiteral("keypad_backspace"), t->delete_()});
        keys.append({QStringLiteral("pin_lock_forgot"), t->lockForgotPin()});
        row("PIN lock") << keys;
        row("PIN set-up") << QList<FocusStop>{
            {QStringLiteral("pin-setup-first"), t->lockPinSetTitle()},
            {QStringLiteral("pin-setup-button"), t->lockPinNext()},
            back,
        };
        // With no PIN set, the page has two switches. The rows that belong to the lock stand
        // between them in the next list.
        row("security") << QList<FocusStop>{
            {QStringLiteral("security-app-lock-switch"), t->lockAppLock()},
            {QStringLiteral("security-connect-biometric-switch"), t->biometricConnectTitle()},
            back,
        };
        // Qt puts a new widget at the end of the window's focus chain. The three stops after the
        // first switch are made late, so the page has to move them up to where they are seen; left
        // alone, they would come after the back button.
        row("security, lock turned on") << QList<FocusStop>{
            {QStringLiteral("security-app-lock-switch"), t->lockAppLock()},
            {QStringLiteral("security-change-pin"), t->lockChangePin()},
            {QStringLiteral("security-biometric-switch"), t->lockBiometric()},
            {QString(), t->lockPolicy()},
            {QStringLiteral("security-connect-biometric-switch"), t->biometricConnectTitle()},
            back,
        };
        // The settings start at the first switch; each help button comes before its row's
        // control, so the first row's help comes round last.
        const auto help = [](const QString &title) {
            // The help buttons share one object name, so the title is what tells them apart. Help
            // placed at the wrong row shows up as a wrong title.
            return FocusStop{QStringLiteral("help_button"), title};
        };
        // The pairs of help and control are not unbroken: the theme and language tiles have no
        // help button, and neither do the tiles after the fingerprint one.
        row("settings") << QList<FocusStop>{
            {QStringLiteral("settings_vpn_mode_switch"), t->vpnMode()},
            help(t->autoConnect()),
            {QStringLiteral("settings_auto_connect_switch"), t->autoConnect()},
            help(t->autostart()),
            {QStringLiteral("settings_autostart_switch"), t->autostart()},
            help(t->killSwitch()),
            {QStringLiteral("settings_kill_switch_switch"), t->killSwitch()},
            help(t->systemKillSwitch()),
            {QStringLiteral("settings_system_kill_switch_switch"), t->systemKillSwitch()},
            help(t->lockAppLock()),
            {QStringLiteral("settings_app_lock_tile"), t->lockAppLock()},
            help(t->dns()),
            {QStringLiteral("settings_dns_tile"), t->dns()},
            help(t->disableIPv6()),
            {QStringLiteral("settings_ipv6_switch"), t->disableIPv6()},
            {QStringLiteral("settings_theme_tile"), t->theme()},
            {QStringLiteral("settings_language_tile"), t->language()},
            help(t->fingerprintOverride()),
            {QStringLiteral("settings_fingerprint_tile"), t->fingerprintOverride()},
            {QStringLiteral("settings_speed_test_tile"), t->speedTest()},
            {QStringLiteral("settings_usage_tile"), t->statsTitle()},
            {QStringLiteral("settings_replay_tour_tile"), t->onboardingReplayTitle()},
            {QStringLiteral("check_updates_tile"), t->updateCheckTitle()},
            {QStringLiteral("settings_logs_tile"), t->logs()},
            {QStringLiteral("settings_licenses_tile"), t->licenses()},
            help(t->vpnMode()),
        };
        // Disconnected: Start waits for a tunnel, and a single server offers no series.
        row("speed test") << QList<FocusStop>{
            {QStringLiteral("speed_test_tabs_0"), t->speedTestRun()},
            back,
        };
        // The period comes first; the title bar comes round last.
        row("usage") << QList<FocusStop>{
            {QStringLiteral("stats_period_1"), t->statsPeriod7d()},
            back,
            {QStringLiteral("stats_reload"), t->logsRefresh()},
        };
        // The connect tab starts at the power button; the bottom bar follows the body, and the
        // header comes round last.
        row("connect") << QList<FocusStop>{
            {QStringLiteral("power_button"), t->cnPowerLabel()},
            {QStringLiteral("invite_chip"), t->referralTitle()},
            {QStringLiteral("location_chip"), t->cnChooseLocation() + u' ' + t->cnChange()},
            {QStringLiteral("tab_servers"), t->tabServers()},
            {QStringLiteral("tab_routes"), t->tabRoutes()},
            {QStringLiteral("tab_account"), t->tabAccount()},
            {QStringLiteral("tab_settings"), t->tabSettings()},
            {QStringLiteral("connect_scan_qr"), t->scanQr()},
            {QStringLiteral("connect_link_device"), t->linkDeviceTileTitle()},
            {QStringLiteral("connect_setup_assistant"), t->setupAssistantCardTitle()},
            // The banners over the body: the demo announcement, which can be closed.
            {QStringLiteral("announcement_close"),
             QCoreApplication::translate("QPlatformTheme", "Close")},
        };
        // The locations first, each country's head and (with more than one server) its
        // expand button; the segments stand at the bottom of a narrow window.
        const auto country = [&t](const QString &name, const char *code) {
            // The name is the country in the interface language, a blank and the code, so Germany
            // ends in " DE". The code keeps its Latin letters in Persian. The heads share one
            // object name, and this text is what tells them apart.
            return FocusStop{QStringLiteral("country_card_head"),
                             name + u' ' + QString::fromLatin1(code)};
        };
        // Germany alone has an expand button here, so the list depends on the simulated servers: a
        // second one in another country would add a stop after that country's head.
        row("routes") << QList<FocusStop>{
            {QStringLiteral("exit_filter_button"), t->rtExitFilter()},
            {QStringLiteral("auto_card"), t->auto_() + u' ' + t->rtRecommended()},
            country(t->countryDE(), "DE"),
            {QStringLiteral("expand_button"), t->countryDE() + u" · "_qs + t->tabServers()},
            country(t->countryNL(), "NL"),
            country(t->countryFI(), "FI"),
            country(t->countrySG(), "SG"),
            country(t->countryUS(), "US"),
            {QStringLiteral("routes_segments_0"), t->rtTabLocations()},
            {QStringLiteral("routes_segments_1"), t->rtTabPolicies()},
        };
        // The chosen mode first (the arrow keys move between the two), then the lists; the
        // segments at the bottom.
        row("policies") << QList<FocusStop>{
            {QStringLiteral("policies_mode_0"), t->rtModeTunnelAll()},
            {QStringLiteral("policies_create_list"), t->rtListCreate()},
            {QStringLiteral("user_list_default"), t->rtListDefaultName()},
            {QStringLiteral("routes_segments_0"), t->rtTabLocations()},
            {QStringLiteral("routes_segments_1"), t->rtTabPolicies()},
        };
        // The list of rules is empty, so the empty state offers its own button for adding one. It
        // reads the same as the button further up, and the object names tell the two apart.
        row("list rules") << QList<FocusStop>{
            back,
            {QStringLiteral("policy_rules_add"), t->rtAddRule()},
            {QStringLiteral("policy_rules_rename"), t->rtListRename()},
            {QStringLiteral("policy_rules_delete"), t->rtListDelete()},
            {QStringLiteral("policy_rules_empty_add"), t->rtAddRule()},
        };
        // Back is the single stop, so for this row the comparison of the chain is the whole check
        // and no Tab is pressed.
        row("QR sign-in") << QList<FocusStop>{back};
        // The focus starts at the confirm button, with cancel next to it in the order and the
        // title bar last.
        row("QR approval") << QList<FocusStop>{
            {QStringLiteral("qr_approve_confirm_button"), t->qrApproveLoginConfirm()},
            {QStringLiteral("qr_approve_cancel"), t->cancel()},
            back,
        };
        // The log's text is not a stop: Tab goes from back to refresh and round again.
        row("log") << QList<FocusStop>{
            back,
            {QStringLiteral("log_refresh"), t->logsRefresh()},
        };
        // The form starts at its first field; the title bar comes round last. Here a drop-down
        // is named by its chosen entry; its label reaches the reader as the labelled-by relation.
        row("support form") << QList<FocusStop>{
            {QStringLiteral("support_type"), t->supportTypeConnection()},
            {QStringLiteral("support_description"), t->supportDescriptionLabel()},
            {QStringLiteral("support_attach_logs"), t->supportAttachLogs()},
            {QStringLiteral("support_anonymous"), t->supportAnonymous()},
            {QStringLiteral("support_submit"), t->supportSubmit()},
            back,
            {QStringLiteral("support_my_tickets"), t->myTickets()},
        };
        // The ticket's row is named by the subject that screens gives it. That is the user's own
        // text, so it is the same in both languages.
        row("support tickets") << QList<FocusStop>{
            back,
            {QStringLiteral("support_tickets_reload"), t->ticketsRefresh()},
            {QStringLiteral("ticket_row"), QStringLiteral("Cannot connect")},
        };
        // The composer's two stops are there because the seeded ticket is not closed; a closed one
        // shows a banner in its place and would end the list at the reload button.
        row("ticket thread") << QList<FocusStop>{
            back,
            {QStringLiteral("ticket_thread_reload"), t->ticketsRefresh()},
            {QStringLiteral("composer_field"), t->ticketReplyHint()},
            {QStringLiteral("composer_send"), t->ticketSend()},
        };
        // The account tab: its rows top to bottom, the legal links, then the account actions.
        row("account") << QList<FocusStop>{
            {QStringLiteral("account_subscription"), t->manageSubscription()},
            {QStringLiteral("account_referral"), t->referralTitle()},
            {QStringLiteral("account_referral_stats"), t->referralStatsTitle()},
            {QStringLiteral("account_devices"), t->myDevices()},
            {QStringLiteral("account_sessions"), t->mySessions()},
            {QStringLiteral("account_link_device"), t->linkDeviceTileTitle()},
            {QStringLiteral("account_support"), t->supportTitle()},
            {QStringLiteral("account_tickets"), t->myTickets()},
            {QStringLiteral("account_login_methods"), t->accManageLoginMethods()},
            {QStringLiteral("legal_email"), t->contactSupportEmail()},
            {QStringLiteral("legal_terms"), t->legalTerms()},
            {QStringLiteral("legal_privacy"), t->legalPrivacy()},
            {QStringLiteral("legal_no_logs"), t->legalNoLogs()},
            {QStringLiteral("legal_refund"), t->legalRefund()},
            {QStringLiteral("account_sync"), t->syncNow()},
            {QStringLiteral("account_sign_out"), t->signOut()},
            {QStringLiteral("account_delete"), t->deleteAccount()},
        };
        // The assistant starts at the first choice; the cross comes round last, and Next waits
        // for an answer.
        row("setup assistant") << QList<FocusStop>{
            {QStringLiteral("wizard_region_choice_0"), t->wizardRegionRestrictive()},
            {QStringLiteral("wizard_region_choice_1"), t->wizardRegionStandard()},
            {QStringLiteral("wizard_skip"), t->wizardSkip()},
            {QStringLiteral("wizard_close"), t->close()},
        };
        // The tour's card starts at Next and keeps Tab on its own buttons.
        row("guided tour") << QList<FocusStop>{
            {QStringLiteral("tour_next"), t->onboardingNext()},
            {QStringLiteral("tour_skip"), t->onboardingSkip()},
        };
    }
};

// Runs screens fifty times: twenty-five screens in two languages. A single case can be chosen on
// the command line by function and row name, for example "screens:fa, connect", quoted because of
// the blank.
QTEST_MAIN(TstFocusChains)
#include "tst_focus_chains.moc"
