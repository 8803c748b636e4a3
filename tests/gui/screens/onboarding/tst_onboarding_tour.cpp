#include "tour_rig.h"

#include "app/apply_language.h"
#include "widgets/filled_button.h"
#include "widgets/kit_timings.h"
#include "widgets/text_button.h"

#include "support/client_log_capture.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QSignalSpy>

namespace {
// Writes a list of step ids as one spaced string; runs of spaces add no empty entries.
QStringList ids(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
// In tour order. The tests compare it with the recorded list, so the order counts and not just the
// set.
const char *const kAll = "referral connect location routes account";
} // namespace

class TestOnboardingTour final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Short but not zero, so that transitions still take place and the waits below stay brief.
        KitTimings::setCurrent(KitTimings().scaled(0.05));
        // The tests compare English button texts and titles.
        applyLanguage(QStringLiteral("en"));
    }

    void firstRunShowsTheWholeTourOverTheScreen()
    {
        TourRig rig;
        rig.start();
        QVERIFY(rig.waitForTour());
        TourView *tour = rig.tour();
        QCOMPARE(tour->steps().size(), 5);
        QCOMPARE(tour->steps().at(0).id, QStringLiteral("referral"));
        StepCard *card = tour->card();
        QVERIFY(!card->isNew());
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("tour_new_badge"))->isVisible());
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("tour_progress"))->text(),
                 QStringLiteral("1 of 5"));
        QVERIFY(!card->backButton()->isVisible());
        QCOMPARE(card->nextButton()->text(), QStringLiteral("Next"));
        // The screen below stays drawn, and the spotlight sits around the invitation chip.
        QVERIFY(rig.host->isVisible());
        // targetRect() is in global coordinates, while hole() and the card's geometry are in those
        // of the view. Hence the mapping here and the mapFromGlobal() below.
        const QRect target(rig.targets.value(QStringLiteral("invite_chip"))->mapToGlobal(QPoint()),
                           rig.targets.value(QStringLiteral("invite_chip"))->size());
        QCOMPARE(tour->targetRect(), std::optional<QRect>(target));
        QVERIFY(tour->hole()->contains(tour->mapFromGlobal(target.center())));
        QVERIFY(!tour->card()->geometry().intersects(*tour->hole()));
    }

    // However the tour ends, every step of the run counts as seen.
    void everyEndingMarksEveryStepSeen_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("skip on the first card") << QStringLiteral("skip");
        QTest::newRow("next to done") << QStringLiteral("next");
        QTest::newRow("taps over the targets") << QStringLiteral("tap");
        QTest::newRow("escape") << QStringLiteral("escape");
    }

    void everyEndingMarksEveryStepSeen()
    {
        QFETCH(QString, ending);
        TourRig rig;
        rig.start();
        QVERIFY(rig.waitForTour());
        // The power button is the target of the second step. The spy is set before the tour is
        // driven, so a tap that fell through the overlay would be counted.
        QSignalSpy pressedBelow(rig.targets.value(QStringLiteral("power_button")),
                                &QPushButton::clicked);
        TourView *tour = rig.tour();
        if (ending == u"skip") {
            QTest::mouseClick(tour->card()->skipButton(), Qt::LeftButton);
        } else if (ending == u"escape") {
            // Sent to a button of the card, as it would be with the focus there; the tour must
            // still get the key.
            QTest::keyClick(tour->card()->nextButton(), Qt::Key_Escape);
        } else {
            // Five rounds for five steps: the fifth press or tap is the one that ends the tour.
            for (int i = 0; i < 5; ++i) {
                // The same view has to carry all steps; a new one per step would fail here.
                QCOMPARE(rig.tour(), tour);
                QCOMPARE(tour->index(), i);
                if (ending == u"next")
                    QTest::mouseClick(tour->card()->nextButton(), Qt::LeftButton);
                else
                    rig.tapOver(tour->steps().at(i).anchorId);
            }
        }
        QVERIFY(rig.waitForTourGone());
        // Checked in memory and in the stored preferences, as a record kept in memory alone would
        // bring the tour back on the next start.
        QCOMPARE(rig.progress->seen(), ids(kAll));
        QVERIFY(rig.progress->completed());
        QCOMPARE(rig.prefs.stringList(OnboardingProvider::seenStepsKey),
                 std::optional<QStringList>(ids(kAll)));
        // The target under the spotlight never got the tap.
        QCOMPARE(pressedBelow.count(), 0);
        // Nothing pending: no second tour.
        QTest::qWait(30);
        // A restarted tour would need a moment to show, hence the wait before this check.
        QVERIFY(!rig.tour());
    }

    void backReturnsToTheStepBefore()
    {
        TourRig rig;
        rig.start();
        QVERIFY(rig.waitForTour());
        TourView *tour = rig.tour();
        tour->back(); // nothing before the first
        QCOMPARE(tour->index(), 0);
        QTest::mouseClick(tour->card()->nextButton(), Qt::LeftButton);
        QCOMPARE(tour->index(), 1);
        QVERIFY(tour->card()->backButton()->isVisible());
        QCOMPARE(tour->card()->step().anchorId, QStringLiteral("power_button"));
        // The keyboard must work the button as the mouse does, so Back is pressed with Space here.
        QTest::keyClick(tour->card()->backButton(), Qt::Key_Space);
        QCOMPARE(tour->index(), 0);
        QCOMPARE(tour->card()->step().anchorId, QStringLiteral("invite_chip"));
        // The spotlight has to return with the card; the size tells the chip from the power button
        // it pointed at before.
        QCOMPARE(tour->targetRect()->size(),
                 rig.targets.value(QStringLiteral("invite_chip"))->size());
    }

    void stepsAddedSinceShowAsNew()
    {
        TourRig rig;
        // Every step but "location" is stored as seen, and the tour as completed. That leaves one
        // step pending, which is then marked as new.
        rig.store(ids("referral connect routes account"), true);
        rig.start();
        QVERIFY(rig.waitForTour());
        TourView *tour = rig.tour();
        QCOMPARE(tour->steps().size(), 1);
        QCOMPARE(tour->steps().at(0).id, QStringLiteral("location"));
        QVERIFY(tour->card()->isNew());
        QVERIFY(tour->card()->findChild<QWidget *>(QStringLiteral("tour_new_badge"))->isVisible());
        QCOMPARE(tour->card()->findChild<QLabel *>(QStringLiteral("tour_progress"))->text(),
                 QStringLiteral("1 of 1"));
        QVERIFY(!tour->card()->backButton()->isVisible());
        // The single step is also the last, so the button reads Done although it is the first
        // card.
        QCOMPARE(tour->card()->nextButton()->text(), QStringLiteral("Done"));
        rig.tapOver(QStringLiteral("location_chip"));
        QVERIFY(rig.waitForTourGone());
        QVERIFY(rig.progress->pendingFrom().isEmpty());
    }

    // The settings screen's replay empties the seen set; the whole tour runs again, not as new.
    void replayRunsTheWholeTourAgain()
    {
        TourRig rig;
        rig.store(ids(kAll), true);
        rig.start();
        QTest::qWait(50);
        QVERIFY(!rig.tour());
        // Shows that the tour stayed away because nothing was pending, and not because the
        // progress was still being read.
        QVERIFY(rig.progress->loaded());
        // The returned task is held until the end of the test while the tour it brings back is
        // running.
        auto replaying = rig.progress->replay();
        QVERIFY(rig.waitForTour());
        QCOMPARE(rig.tour()->steps().size(), 5);
        QVERIFY(!rig.tour()->card()->isNew());
        // Replay clears the seen steps but leaves the completed mark, yet the cards are not shown
        // as new.
        QVERIFY(rig.progress->completed());
        QTest::mouseClick(rig.tour()->card()->skipButton(), Qt::LeftButton);
        QVERIFY(rig.waitForTourGone());
        QVERIFY(rig.progress->pendingFrom().isEmpty());
    }

    void aPageOnTopDefersTheTour()
    {
        TourRig rig;
        // Started without showing the window, so that the page is on top before the tour gets its
        // first chance.
        rig.start(false);
        auto *page = new QWidget;
        auto pushing = rig.navigator->push(page);
        rig.window.show();
        rig.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        // Only after loading can the host know that steps are pending; the wait that follows gives
        // it time to start wrongly.
        QTRY_VERIFY(rig.progress->loaded());
        QTest::qWait(50);
        QCOMPARE(rig.navigator->currentPage(), page);
        QVERIFY(!rig.host->running());
        // Leaving the page is enough to start the deferred tour; nothing else is called.
        rig.navigator->pop();
        QVERIFY(rig.waitForTour());
        QCOMPARE(rig.tour()->steps().size(), 5);
    }

    void anAbsentTargetIsShownWithoutSpotlightUntilItAppears()
    {
        TourRig rig;
        QPushButton *chip = nullptr;
        rig.start(false);
        chip = rig.targets.value(QStringLiteral("invite_chip"));
        // The parent is hidden and not the chip itself, so the host has to notice a target that is
        // invisible through its ancestor.
        chip->parentWidget()->hide(); // the invitation chip is not shown while signed out
        rig.window.show();
        rig.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        QVERIFY(rig.waitForTour());
        TourView *tour = rig.tour();
        QVERIFY(!tour->hole());
        const QRect card = tour->card()->geometry();
        // Without a hole the card sits in the middle both ways, with the same rounding down as
        // this division.
        QCOMPARE(card.left(), (tour->width() - card.width()) / 2);
        QCOMPARE(card.top(), (tour->height() - card.height()) / 2);
        chip->parentWidget()->show();
        // The tour stays on the same step; the spotlight has to appear when the target does.
        QTRY_VERIFY(tour->hole().has_value());
        QVERIFY(
            tour->hole()->contains(tour->mapFromGlobal(chip->mapToGlobal(chip->rect().center()))));
    }

    void theOverlayFadesUnlessMotionIsReduced_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("motion allowed") << false;
        QTest::newRow("reduced motion") << true;
    }

    void theOverlayFadesUnlessMotionIsReduced()
    {
        QFETCH(bool, reduce);
        KitTimings slow = KitTimings().scaled(0.05);
        // Set after the scaling, so the fade really lasts five seconds and its effect is still in
        // place when it is checked.
        slow.tourEnter = std::chrono::seconds(5);
        KitTimings::setCurrent(slow);
        TourRig rig;
        rig.reader.value = reduce;
        // The preference is read asynchronously. If the tour started before that, it could not
        // know about reduced motion.
        awaitMotion(*rig.motion);
        rig.start();
        QVERIFY(rig.waitForTour());
        QCOMPARE(rig.tour()->graphicsEffect() != nullptr, !reduce);
        // The slow fade must not reach the tests that follow.
        KitTimings::setCurrent(KitTimings().scaled(0.05));
    }

    void tabStaysOnTheCard()
    {
        TourRig rig;
        rig.start();
        QVERIFY(rig.waitForTour());
        TourView *tour = rig.tour();
        // The second step is used because Back is hidden on the first, and all three buttons
        // should take part.
        QTest::mouseClick(tour->card()->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(tour->card()->isAncestorOf(QApplication::focusWidget()));
        QSet<QString> visited;
        // Six presses go twice round three buttons, so a focus that escapes at the end of the
        // circle is caught.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // isAncestorOf() is false for a null widget as well, so losing the focus altogether
            // also fails.
            QVERIFY2(tour->card()->isAncestorOf(focus),
                     qPrintable(focus ? focus->objectName() : QStringLiteral("none")));
            visited.insert(focus->objectName());
            QVERIFY(!focus->accessibleName().isEmpty());
        }
        QCOMPARE(visited, (QSet<QString>{QStringLiteral("tour_skip"), QStringLiteral("tour_back"),
                                         QStringLiteral("tour_next")}));
        // Enter presses the button with the focus.
        tour->card()->nextButton()->setFocus();
        QTest::keyClick(tour->card()->nextButton(), Qt::Key_Return);
        // One press of Next above and this Return make two steps from index 0.
        QCOMPARE(tour->index(), 2);
    }

    // A tour whose record cannot be written ends cleanly: logged, and not left running.
    void aFailedRecordEndsTheRun()
    {
        ClientLogCapture log;
        TourRig rig;
        // Makes writing the seen steps fail while reading still works, so the tour itself starts
        // normally.
        rig.prefs.failingKeys.insert(OnboardingProvider::seenStepsKey);
        OnboardingHost &host = rig.start();
        QVERIFY(rig.waitForTour());
        // Connected before the skip, so the end of the run cannot be missed; exactly one signal is
        // expected.
        QSignalSpy ended(&host, &OnboardingHost::runEnded);
        QTest::mouseClick(rig.tour()->card()->skipButton(), Qt::LeftButton);
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!host.running());
        QVERIFY(!rig.tour());
        QTest::qWait(30);
        QVERIFY(!rig.tour()); // the steps are seen for this run
    }

    void theTourFollowsTheLanguage()
    {
        TourRig rig;
        rig.start();
        QVERIFY(rig.waitForTour());
        TourView *tour = rig.tour();
        QTest::mouseClick(tour->card()->nextButton(), Qt::LeftButton);
        switchLanguage(rig.window, QStringLiteral("fa"));
        QTRY_VERIFY(tour->card()->nextButton()->text() != QStringLiteral("Next"));
        // The texts are replaced in the running view: same object, same step, no restart.
        QCOMPARE(rig.tour(), tour);
        QCOMPARE(tour->index(), 1);
        QVERIFY(tour->card()->step().title != QStringLiteral("One button"));
        switchLanguage(rig.window, QStringLiteral("en"));
        QTRY_COMPARE(tour->card()->step().title, QStringLiteral("One button"));
    }

private:
    // As the application does: the catalogue, then a language change through every widget.
    static void switchLanguage(QWidget &window, const QString &code)
    {
        applyLanguage(code);
        // The event is delivered before sendEvent() returns, so it can live on the stack; QWidget
        // hands a language change on to its children.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&window, &change);
    }
    static void awaitMotion(MotionPreference &motion) { QTRY_VERIFY(motion.loaded()); }
};

QTEST_MAIN(TestOnboardingTour)
#include "tst_onboarding_tour.moc"
