#include "support/app_scope_rig.h"

#include "app/appearance_frame.h"
#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "app/tavrin_app.h"
#include "l10n/app_localizations.h"
#include "screens/logs/log_screen.h"
#include "sim_state.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/kit_dialog.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/navigation_item.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {
// A free coroutine: it keeps the dialog's answer where the test reads it.
QCoro::Task<void> askInto(QWidget *parent, QVariant *answer)
{
    const QList<DialogAction> actions{{QStringLiteral("Keep"), QStringLiteral("kept"),
                                       DialogAction::Kind::filled, QStringLiteral("keep"), true}};
    *answer = co_await KitDialog::ask(parent, QStringLiteral("A question"), QString(), actions);
}

// The configuration requests in the journal: the fetches and the event stream.
qsizetype configRequests(const AppScopeRig &rig)
{
    qsizetype count = 0;
    for (const QString &request : rig.requests())
        count += request.contains(QStringLiteral("/v1/me/config")) ? 1 : 0;
    return count;
}
} // namespace

// The signed-in shell while the theme, the language and the brand's accent change under it:
// everything a user had open stays, and nothing is fetched again.
class TstShellLookChanges final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.05)); }

    void screensStayThroughThemeLanguageAndAccent()
    {
        AppScopeRig rig;
        QVERIFY(rig.started);
        AppScope &scope = rig.scope();
        rig.signedIn();
        TavrinApp app(scope);
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(app.gate()->screen(), AuthGateScreen::main);
        QPointer<MainScreen> main = app.findChild<MainScreen *>();
        QVERIFY(main);
        // The binder's first fetch and the event stream, before anything changes.
        QTRY_VERIFY_WITH_TIMEOUT(!scope.tunnel().configs().isEmpty(), 5000);
        rig.drain();
        const qsizetype fetched = configRequests(rig);
        QVERIFY(fetched > 0);

        // The settings tab, a page over it, a dialog over that.
        awaitTask(main->selectTab(MainScreen::settingsTab));
        QPointer<LogScreen> page = new LogScreen;
        startDetached(app.navigator()->push(page), QStringLiteral("test page"));
        QTRY_COMPARE(app.navigator()->currentPage(), page.data());
        QVariant answer;
        startDetached(askInto(page, &answer), QStringLiteral("test dialog"));
        QPointer<KitDialog> dialog;
        QTRY_VERIFY((dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget())));
        const int themes = app.frame()->themeChanges();
        const int languages = app.frame()->languageChanges();

        const QColor accent(0xFF, 0x40, 0x81);
        // The sign-in's own brand fetch ends first, so the refresh below asks anew.
        QTRY_VERIFY(!scope.brand().refreshing());
        rig.sim.state().brand() = {{"brand", {{"primary_color", accent.name().toStdString()}}}};
        awaitTask(scope.theme().setMode(ThemeMode::dark));
        awaitTask(scope.locale().setLocale(QStringLiteral("fa")));
        awaitTask(scope.brand().refresh());
        QTRY_COMPARE(Theme::current().colors.primary, accent);
        QVERIFY(Theme::current().isDark());
        QTRY_COMPARE(AppLocalizations::current()->localeName(), QStringLiteral("fa"));
        QVERIFY(app.frame()->themeChanges() > themes);
        QCOMPARE(app.frame()->languageChanges(), languages + 1);

        // The same screen on the same tab, the page and the dialog still there.
        QCOMPARE(app.findChild<MainScreen *>(), main.data());
        QCOMPARE(main->selectedTab(), int(MainScreen::settingsTab));
        QCOMPARE(main->navigation()->selectedIndex(), int(MainScreen::settingsTab));
        QCOMPARE(app.navigator()->currentPage(), page.data());
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);

        // Their texts in the new language.
        const auto fa = AppLocalizations::current();
        QCOMPARE(main->navigation()->item(MainScreen::settingsTab)->text(), fa->tabSettings());
        QCOMPARE(main->navigation()->item(MainScreen::connectTab)->accessibleName(),
                 fa->tabServers());
        QCOMPARE(page->findChild<AppBar *>()->title()->text(), fa->logs());

        // Nothing was fetched again.
        rig.drain();
        QCOMPARE(configRequests(rig), fetched);

        // The dialog still answers.
        dialog->finish(QStringLiteral("kept"));
        QTRY_COMPARE(answer.toString(), QStringLiteral("kept"));
        app.navigator()->popToRoot();
        rig.drain();
    }
};

QTEST_MAIN(TstShellLookChanges)
#include "tst_shell_look_changes.moc"
