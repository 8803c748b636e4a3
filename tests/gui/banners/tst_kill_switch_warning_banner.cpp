/*
 * Tests the kill switch warning in three parts: the pure choice of banner by kindFor, the live
 * KillSwitchWarningBanner following a TunnelProvider, and the dialogs behind its buttons. The
 * amber banner follows from the setting and the tunnel state, while the red one depends on the
 * core reporting that the kill switch is not armed, either through the rig's error text or through
 * queued stats frames. The rig is loaded and the kill switch set before a banner is built. What
 * arrives later from the core is awaited with the QTRY macros.
 */
#include "appearance/banner_dismissals.h"
#include "banners/banner_overlay.h"
#include "banners/dismissible_banner.h"
#include "banners/kill_switch_blocked_banner.h"
#include "banners/kill_switch_unarmed_banner.h"
#include "banners/kill_switch_warning_banner.h"
#include "l10n/app_localizations.h"
#include "widgets/kit_dialog.h"
#include "widgets/logo_power_button.h"

#include "core/tunnel/tunnel_rig.h"
#include "support/screenshot.h"
#include "support/screenshot_rows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Kind = KillSwitchWarningBanner::Kind;
// The data tables pass these types through Qt's meta type system.
Q_DECLARE_METATYPE(TunnelState)
Q_DECLARE_METATYPE(KillSwitchWarningBanner::Kind)

namespace {
// Polls until the active modal widget is a visible KitDialog, because a click may open it only
// after the event loop has run. When the wait times out the result can be null, so callers check
// it first.
KitDialog *openDialog()
{
    KitDialog *dialog = nullptr;
    QTest::qWaitFor([&] {
        dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible();
    });
    return dialog;
}

// Builds a stats frame in which the kill switch is on but not armed. The text replaces %1 as it
// is, without JSON escaping, so a quote or backslash in it would break the frame.
QString unarmedFrame(const QString &error)
{
    return QStringLiteral(R"({"bytes_up":1,"bytes_down":2,"connected":false,)"
                          R"("conn_state":"reconnecting","kill_switch":true,)"
                          R"("kill_switch_armed":false,"kill_switch_error":"%1"})")
        .arg(error);
}

// A loaded tunnel holder with one configuration, the kill switch as asked.
TunnelProvider &loaded(TunnelRig &rig, bool killSwitch)
{
    rig.saveConfigs({testConfig(loopServer(1))});
    TunnelProvider &t = rig.load();
    awaitTask(t.setKillSwitch(killSwitch));
    return t;
}

// The banner in a shown window over a loaded holder with the kill switch on.
struct ShownBanner
{
    // Member order matters here. tunnel is initialised from rig, and banner from tunnel and
    // window. Destruction runs backwards: window deletes its child banner while the rig still
    // exists.
    TunnelRig rig;
    TunnelProvider &tunnel = loaded(rig, true);
    QWidget window;
    KillSwitchWarningBanner *banner = new KillSwitchWarningBanner(tunnel, &window);

    ShownBanner()
    {
        (new QVBoxLayout(&window))->addWidget(banner);
        window.show();
    }
};

bool monospaceShown(const KillSwitchWarningBanner &banner)
{
    // isVisibleTo asks whether the line would show once its window does, so the answer does not
    // depend on the window being on screen. A missing label counts as not shown.
    const auto *line = banner.findChild<QLabel *>(QStringLiteral("kill_switch_unarmed_error"));
    return line && line->isVisibleTo(banner.window());
}
} // namespace

class TestKillSwitchWarningBanner final : public QObject
{
    Q_OBJECT

private slots:
    // Once is enough: Qt Test runs the slots in declared order, and screenshots(), the one slot
    // that applies another variant, comes last.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void whichBanner_data()
    {
        QTest::addColumn<bool>("unarmed");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<TunnelState>("state");
        QTest::addColumn<Kind>("kind");
        using T = TunnelState;
        const QList<std::pair<T, const char *>> states{{T::disconnected, "disconnected"},
                                                       {T::connecting, "connecting"},
                                                       {T::connected, "connected"},
                                                       {T::disconnecting, "disconnecting"},
                                                       {T::error, "error"}};
        for (const auto &[state, name] : states) {
            // With the kill switch on, disconnected, disconnecting and error give the blocked
            // banner, while connecting and connected give none. The unarmed rows expect
            // Kind::unarmed in all five states, so that report outranks the state. Five states
            // with three rows each make 15 cases.
            const bool blocks = state != T::connected && state != T::connecting;
            QTest::addRow("on, %s", name)
                << false << true << state << (blocks ? Kind::blocked : Kind::none);
            QTest::addRow("off, %s", name) << false << false << state << Kind::none;
            QTest::addRow("unarmed, %s", name) << true << true << state << Kind::unarmed;
        }
    }
    void whichBanner()
    {
        QFETCH(bool, unarmed);
        QFETCH(bool, killSwitch);
        QFETCH(TunnelState, state);
        QTEST(KillSwitchWarningBanner::kindFor(unarmed, killSwitch, state), "kind");
    }

    void amberWhileOffThenGoneOnceConnecting()
    {
        TunnelRig rig;
        TunnelProvider &t = loaded(rig, true);
        KillSwitchWarningBanner banner(t);
        QCOMPARE(banner.kind(), Kind::blocked);
        QVERIFY(!banner.isHidden());
        // The hold keeps the attempt in connecting, so the change to none is seen there and not
        // only in connected, which gives none as well.
        rig.core.hold(QStringLiteral("TavrinStartDesktopVPN"));
        auto attempt = t.connect();
        QTRY_COMPARE(t.state(), TunnelState::connecting);
        QCOMPARE(banner.kind(), Kind::none);
        QVERIFY(banner.isHidden()); // no space, so no close button either
        rig.core.release(QStringLiteral("TavrinStartDesktopVPN"));
        awaitTask(std::move(attempt));
    }

    void errorShowsAmberUnlessTheFrameSaysUnarmed()
    {
        TunnelRig rig;
        TunnelProvider &t = loaded(rig, true);
        KillSwitchWarningBanner banner(t);
        rig.core.scriptResult(QStringLiteral("TavrinStartDesktopVPN"), QStringLiteral("bad"));
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::error);
        QCOMPARE(banner.kind(), Kind::blocked);
        // Until now the banner is amber by the error state alone. The frame is queued 400 times so
        // that the answer stays the same while the checks below wait and read.
        QStringList frames;
        for (int i = 0; i < 400; ++i)
            frames.append(unarmedFrame(QStringLiteral("wfp: access denied")));
        rig.core.queueStats(frames);
        QTRY_COMPARE(banner.kind(), Kind::unarmed);
        QCOMPARE(banner.unarmedBanner()->error(), QStringLiteral("wfp: access denied"));
        QVERIFY(banner.unarmedBanner()->isVisibleTo(&banner));
        QVERIFY(!banner.blockedBanner()->isVisibleTo(&banner));
    }

    void connectedButNotArmedShowsTheCoreError_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("with a text") << "wfp: access denied";
        QTest::newRow("without one") << "";
    }
    void connectedButNotArmedShowsTheCoreError()
    {
        QFETCH(QString, error);
        TunnelRig rig;
        TunnelProvider &t = loaded(rig, true);
        rig.core.setKillSwitchError(error.isEmpty() ? QStringLiteral(" ") : error);
        QWidget window;
        auto *banner = new KillSwitchWarningBanner(t, &window);
        window.show();
        awaitTask(t.connect());
        QCOMPARE(t.state(), TunnelState::connected);
        QTRY_COMPARE(banner->kind(), Kind::unarmed);
        if (error.isEmpty()) {
            // The stand-in needs some text to report "not armed"; an empty one comes in a frame.
            QStringList frames;
            for (int i = 0; i < 400; ++i)
                frames.append(unarmedFrame(QString()));
            rig.core.queueStats(frames);
            // The kind is already unarmed from the single space set above, so waiting for it again
            // would prove nothing. Only the emptied error text shows that a queued frame has
            // arrived.
            QTRY_VERIFY(banner->unarmedBanner()->error().isEmpty());
        }
        QCOMPARE(banner->unarmedBanner()->error(), error);
        QCOMPARE(monospaceShown(*banner), !error.isEmpty());
        awaitTask(t.disconnect());
    }

    void explanationLeadsToTheConfirmationWhichCancelLeavesOn()
    {
        ShownBanner shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TunnelRig &rig = shown.rig;
        TunnelProvider &t = shown.tunnel;
        KillSwitchWarningBanner *banner = shown.banner;
        banner->findChild<QPushButton *>(QStringLiteral("kill_switch_what_does_it_mean"))->click();
        KitDialog *explanation = openDialog();
        QVERIFY(explanation);
        const auto texts = AppLocalizations::current();
        QVERIFY(Screenshots::visibleTexts(explanation).contains(texts->killSwitchExplainTitle()));
        QPointer<KitDialog> first(explanation);
        explanation->findChild<QPushButton *>(QStringLiteral("dialog_disable_temporarily"))
            ->click();
        // Waits until the first dialog is deleted. openDialog() could otherwise return the
        // explanation again while it is still the active modal widget.
        QTRY_VERIFY(!first);
        KitDialog *confirmation = openDialog(); // asked again
        QVERIFY(confirmation);
        QVERIFY(Screenshots::visibleTexts(confirmation)
                    .contains(texts->killSwitchTemporaryDisableConfirm()));
        QPointer<KitDialog> second(confirmation);
        confirmation->findChild<QPushButton *>(QStringLiteral("dialog_cancel"))->click();
        QTRY_VERIFY(!second || !second->isVisible());
        // Gives a late change the time to happen, so that the check of the switch does not pass
        // merely because it came too early.
        QTest::qWait(20);
        QVERIFY(t.killSwitch());
        QCOMPARE(banner->kind(), Kind::blocked);
    }

    void confirmingTurnsTheKillSwitchOffAndStoresIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("off");
        QTest::newRow("disable") << "dialog_confirm" << true;
        QTest::newRow("escape") << "escape" << false;
        // Return is sent to the dialog itself and has to leave the switch on, just like Escape; of
        // the three rows, only the click on the confirm button turns it off.
        QTest::newRow("enter keeps it on") << "enter" << false;
    }
    void confirmingTurnsTheKillSwitchOffAndStoresIt()
    {
        QFETCH(QString, how);
        QFETCH(bool, off);
        ShownBanner shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TunnelRig &rig = shown.rig;
        TunnelProvider &t = shown.tunnel;
        KillSwitchWarningBanner *banner = shown.banner;
        banner->findChild<QPushButton *>(QStringLiteral("kill_switch_disable_temporarily"))
            ->click();
        KitDialog *confirmation = openDialog();
        QVERIFY(confirmation);
        auto *confirm = confirmation->findChild<QPushButton *>(QStringLiteral("dialog_confirm"));
        QCOMPARE(confirm->text(), AppLocalizations::current()->killSwitchDisable());
        QCOMPARE(confirm->property("tone").toString(), QStringLiteral("error"));
        if (how == u"escape")
            QTest::keyClick(confirmation, Qt::Key_Escape);
        else if (how == u"enter")
            QTest::keyClick(confirmation, Qt::Key_Return);
        else
            confirm->click();
        // For the rows with off = false the value is true from the start, so this passes at once.
        // The second check, after 20 ms, is the one that would catch a wrong change.
        QTRY_COMPARE(t.killSwitch(), !off);
        QTest::qWait(20);
        QCOMPARE(t.killSwitch(), !off);
        QCOMPARE(rig.prefs.boolean(QStringLiteral("kill_switch")), std::optional(!off));
        QCOMPARE(banner->kind(), off ? Kind::none : Kind::blocked);
    }

    void screenshots_data() { addScreenshotRows(); }
    // The banner overlay over a connect-like body, with the amber and with the red banner.
    void screenshots()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        for (const bool unarmed : {false, true}) {
            TunnelRig rig;
            TunnelProvider &t = loaded(rig, true);
            if (unarmed) {
                rig.core.setKillSwitchError(QStringLiteral("wfp: filter add failed (0x80320009)"));
                awaitTask(t.connect());
            }
            // Declared before overlay and so destroyed after it, because the DismissibleBanner is
            // given a pointer to it.
            BannerDismissals dismissals;
            auto *body = new QWidget;
            auto *column = new QVBoxLayout(body);
            column->addStretch(1);
            column->addWidget(
                new LogoPowerButton(t.state(), 180, AppLocalizations::current()->cnPowerLabel()), 0,
                Qt::AlignCenter);
            column->addStretch(1);
            auto *banner = new KillSwitchWarningBanner(t);
            BannerOverlay overlay(body,
                                  {new DismissibleBanner(u"kill_switch"_qs, banner, &dismissals)});
            // The red banner has to wait for the core's report, hence the polling. The amber one
            // follows from the setting and state already in place and must be right at once.
            if (unarmed)
                QTRY_COMPARE(banner->kind(), Kind::unarmed);
            else
                QCOMPARE(banner->kind(), Kind::blocked);
            const QString name = unarmed ? QStringLiteral("banner_overlay_kill_switch_unarmed")
                                         : QStringLiteral("banner_overlay_kill_switch_blocked");
            QVERIFY(!Screenshots::capture(overlay, name, variant).isEmpty());
            QVERIFY2(Screenshots::clippedTexts(&overlay).isEmpty(),
                     qPrintable(Screenshots::clippedTexts(&overlay).join(u'\n')));
            auto *close = overlay.findChild<QWidget *>(u"banner_close_kill_switch"_qs);
            QVERIFY(close && close->isVisible());
            if (unarmed)
                awaitTask(t.disconnect());
        }
    }
};

QTEST_MAIN(TestKillSwitchWarningBanner)
#include "tst_kill_switch_warning_banner.moc"
