/*
 * Walks the guided tour and the setup assistant from start to end and captures a picture of each
 * step for every screenshot row. Both tests apply the variant, build an AppScopeRig and a
 * Navigator as the window, then move through the pages. At each stop they let the screen settle,
 * capture it and fail on clipped texts or an empty file name. The tour starts by itself once the
 * main screen shows; the assistant is opened by the test and must be closed before its task is
 * awaited.
 */
#include "support/app_scope_rig.h"
#include "support/screenshot_rows.h"

#include "app/auth_gate.h"
#include "l10n/app_localizations.h"
#include "screens/onboarding/choice_tile.h"
#include "screens/onboarding/setup_wizard.h"
#include "screens/onboarding/step_card.h"
#include "screens/onboarding/tour_view.h"
#include "widgets/filled_button.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"

#include <QTest>

// The guided tour over the real signed-in main screen, each step with its spotlight and card,
// and every page of the setup assistant, in every look.
class TestOnboardingScreenshots final : public QObject
{
    Q_OBJECT

private slots:
    // Animations run at a hundredth of their time, which keeps the many variants quick and the
    // short settling waits sufficient.
    void initTestCase() { KitTimings::setCurrent(KitTimings().scaled(0.01)); }

    void tour_data() { addScreenshotRows(true); }
    void tour()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        // Both onboarding records are removed before signing in, so that no step counts as seen
        // and all five are shown.
        AppScopeRig rig;
        (void)rig.prefs.remove(OnboardingProvider::seenStepsKey);
        (void)rig.prefs.remove(OnboardingProvider::completedKey);
        rig.signedIn();
        auto *gate = new AuthGate(rig.scope());
        Navigator window(gate);
        // The gate has to reach the main screen before the window is shown, since the tour points
        // at targets on it.
        QTRY_COMPARE(gate->screen(), AuthGateScreen::main);
        window.resize(variant.size());
        window.show();
        QTRY_VERIFY(qobject_cast<TourView *>(window.currentPage()));
        auto *tour = qobject_cast<TourView *>(window.currentPage());
        QCOMPARE(tour->steps().size(), 5);
        for (int i = 0; i < tour->steps().size(); ++i) {
            // One next() moves exactly one step; a tour that skipped or repeated a card would save
            // pictures under the wrong step.
            QCOMPARE(tour->index(), i);
            const QString anchor = tour->steps().at(i).anchorId;
            Screenshots::settle(30);
            // Every target of the real main screen is found, so each step has its spotlight (the
            // invitation chip only when the account offers invitations).
            if (anchor != u"invite_chip")
                QVERIFY2(tour->hole().has_value(), qPrintable(anchor));
            // Holds for a card beside its hole and for a centred one: no part of it may leave the
            // window.
            QVERIFY(tour->rect().contains(tour->card()->geometry()));
            const QString file = Screenshots::capture(
                window, QStringLiteral("onboarding-tour-") + tour->steps().at(i).id, variant);
            QVERIFY(!file.isEmpty());
            const QStringList clipped = Screenshots::clippedTexts(tour->card());
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u',')));
            tour->next();
        }
        QTRY_VERIFY(!qobject_cast<TourView *>(window.currentPage()));
        // With the view gone, no step may be left pending, or the tour would start again.
        QTRY_VERIFY(rig.scope().onboarding().pendingFrom().isEmpty());
    }

    void wizard_data() { addScreenshotRows(true); }
    void wizard()
    {
        QFETCH(ScreenshotVariant, variant);
        variant.apply();
        AppScopeRig rig;
        TunnelProvider &tunnel = rig.scope().tunnel();
        rig.drain();
        Navigator window(new QWidget);
        window.resize(variant.size());
        window.show();
        // The task runs as long as the assistant is open, so it is kept here and awaited at the
        // end.
        auto showing = SetupWizard::show(window.rootPage(), tunnel, rig.prefs);
        auto *wizard = qobject_cast<SetupWizard *>(window.currentPage());
        QVERIFY(wizard);
        // Indexed by page, so the order must follow the question pages, with one name for each.
        const QStringList names{QStringLiteral("region"), QStringLiteral("wifi"),
                                QStringLiteral("autostart"), QStringLiteral("dns"),
                                QStringLiteral("auto-connect")};
        for (int page = 0; page < SetupWizardState::questionCount; ++page) {
            QTRY_COMPARE(wizard->state().index, page);
            // The first pages show a marked choice, the last ones none.
            if (page < 4)
                wizard->choices(page).at(page == 3 ? 2 : 0)->click();
            Screenshots::settle(30);
            QVERIFY(!Screenshots::capture(window, QStringLiteral("setup-wizard-") + names.at(page),
                                          variant)
                         .isEmpty());
            const QStringList clipped = Screenshots::clippedTexts(wizard);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u',')));
            // Goes to the page directly, because Next stays disabled on the unanswered page 4.
            // From there, page + 1 is the summary.
            wizard->_go(page + 1);
        }
        QTRY_COMPARE(wizard->state().index, int(SetupWizardState::summaryPage));
        Screenshots::settle(30);
        QVERIFY(!Screenshots::capture(window, QStringLiteral("setup-wizard-summary"), variant)
                     .isEmpty());
        QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
        // Applying is asynchronous, so the closing picture has to wait for it.
        QTRY_VERIFY(wizard->applied());
        Screenshots::settle(30);
        QVERIFY(
            !Screenshots::capture(window, QStringLiteral("setup-wizard-done"), variant).isEmpty());
        QVERIFY(Screenshots::visibleTexts(wizard).contains(
            AppLocalizations::current()->wizardDoneTitle()));
        // Popped before the wait: the task can finish only after the assistant has left the
        // navigator.
        window.popToRoot();
        awaitTask(std::move(showing));
    }
};

QTEST_MAIN(TestOnboardingScreenshots)
#include "tst_onboarding_screenshots.moc"
