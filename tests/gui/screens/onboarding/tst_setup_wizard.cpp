/*
 * Drives the setup assistant as a user would and checks when answers reach the tunnel settings.
 * WizardRig opens the assistant over an active window, holds the task of SetupWizard::show and
 * closes the page before waiting for that task. Tests choose, go on or skip, wait with reach() for
 * the page to stop sliding, and press Done on the summary. Answers are only collected until then;
 * the tests compare the provider's settings and the stored seen mark before and after. Two tests
 * look closer at the choice tiles, their text placement and keyboard use.
 */
#include "screens/onboarding/setup_wizard.h"

#include "core/tunnel/tunnel_rig.h"

#include "app/apply_language.h"
#include "l10n/app_localizations.h"
#include "screens/onboarding/choice_tile.h"
#include "screens/onboarding/wizard_progress_bar.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {
// The assistant opened on a navigator over a shown window, on a loaded tunnel holder.
struct WizardRig
{
    // The order matters: the window is active before the assistant opens, so that focus can land
    // on it, and the tunnel is loaded before it is handed over.
    WizardRig()
    {
        window.resize(400, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not show");
        tunnel = &tunnels.load();
        // Started here and finished in the destructor, so the assistant stays open for the whole
        // test.
        showing.emplace(SetupWizard::show(navigator->rootPage(), *tunnel, tunnels.prefs));
    }
    ~WizardRig()
    {
        // A test may end with the assistant still open. Popping it first lets the task finish;
        // waiting first would hang on an open page.
        navigator->popToRoot();
        if (showing)
            awaitTask(std::move(*showing));
    }
    Q_DISABLE_COPY_MOVE(WizardRig)

    SetupWizard *wizard() const { return qobject_cast<SetupWizard *>(navigator->currentPage()); }
    void choose(int page, int choice) const
    {
        // Clicking a choice on a page that is not current would prove nothing, so the page is
        // checked first.
        QCOMPARE(wizard()->state().index, page);
        QTest::mouseClick(wizard()->choices(page).at(choice), Qt::LeftButton);
    }
    // Waits until the page view has settled on `page`: it is shown where the view is.
    bool reach(int page) const
    {
        return QTest::qWaitFor([this, page] {
            const QWidget *shown = wizard() ? wizard()->page(page) : nullptr;
            // The index can be right while the page is still sliding in; x() == 0 tells that it
            // has arrived.
            return wizard()->state().index == page && shown && shown->isVisible() &&
                   shown->x() == 0;
        });
    }
    void next() const { QTest::mouseClick(wizard()->nextButton(), Qt::LeftButton); }
    void skip() const { QTest::mouseClick(wizard()->skipButton(), Qt::LeftButton); }
    // Gives the text of a named label, or an empty string when it is missing or hidden, so one
    // isEmpty() covers both cases.
    QString shown(const char *name) const
    {
        const auto *label = wizard()->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(wizard()) ? label->text() : QString();
    }

    // Members go in reverse order, so the tunnel rig outlives the window and the assistant that
    // use it.
    TunnelRig tunnels;
    TunnelProvider *tunnel = nullptr;
    QWidget window;
    // No delete is needed: the layout makes the navigator a child of the window, which destroys
    // it.
    Navigator *navigator = new Navigator(new QWidget);
    std::optional<QCoro::Task<void>> showing;
};
} // namespace

class TestSetupWizard final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KitTimings::setCurrent(KitTimings().scaled(0.05));
        applyLanguage(QStringLiteral("en"));
    }

    void nextWaitsForAnAnswerWhileSkipAndBackDoNot()
    {
        WizardRig rig;
        SetupWizard *w = rig.wizard();
        QVERIFY(w);
        // Five questions and the summary make six parts, so the first page shows 1/6 and the
        // summary 6/6.
        QCOMPARE(w->findChild<WizardProgressBar *>()->value(), 1.0 / 6);
        QCOMPARE(rig.shown("wizard_step"), QStringLiteral("Step 1 of 5"));
        QVERIFY(!w->nextButton()->isEnabled());
        QVERIFY(w->skipButton()->isEnabled());
        QVERIFY(!w->backButton()->isVisible());
        rig.choose(SetupWizardState::regionPage, 1);
        QVERIFY(w->choices(0).at(1)->isMarked());
        QVERIFY(!w->choices(0).at(0)->isMarked());
        QVERIFY(w->nextButton()->isEnabled());
        rig.next();
        QVERIFY(rig.reach(1));
        // Each page waits for its own answer; the one given on page 0 does not unlock this one.
        QVERIFY(!w->nextButton()->isEnabled());
        QVERIFY(w->backButton()->isVisible());
        QTest::mouseClick(w->backButton(), Qt::LeftButton);
        QVERIFY(rig.reach(0));
        QVERIFY(w->choices(0).at(1)->isMarked()); // Back keeps the answer
        // Four skips lead from page 0 to page 4 without waiting for the slides between, so quick
        // clicks must all count.
        for (int page = 0; page < 4; ++page)
            rig.skip();
        QVERIFY(rig.reach(4));
        QCOMPARE(rig.shown("wizard_step"), QStringLiteral("Step 5 of 5"));
        rig.skip();
        QVERIFY(rig.reach(int(SetupWizardState::summaryPage)));
        QCOMPARE(w->findChild<WizardProgressBar *>()->value(), 1.0);
        QVERIFY(!w->nextButton()->isVisible());
        QVERIFY(!w->skipButton()->isVisible());
        // The summary is not a question, so it has no step number.
        QVERIFY(rig.shown("wizard_step").isEmpty());
    }

    // Done applies first; only then does the summary say the settings are saved. A refused
    // start entry is shown with the core's message and the assistant stays open.
    void doneAppliesBeforeSayingSavedAndShowsAFailure()
    {
        WizardRig rig;
        const auto texts = AppLocalizations::current();
        // Makes the core refuse the start entry with this text, which must later turn up in the
        // error line.
        rig.tunnels.core.scriptResult(QStringLiteral("TavrinInstallAutostart"),
                                      QStringLiteral("startup entry refused"));
        rig.choose(SetupWizardState::regionPage, 0); // restrictive
        rig.next();
        QVERIFY(rig.reach(1));
        rig.choose(SetupWizardState::wifiPage, 0);
        rig.next();
        QVERIFY(rig.reach(2));
        rig.choose(SetupWizardState::autostartPage, 0);
        rig.next();
        QVERIFY(rig.reach(3));
        rig.choose(SetupWizardState::dnsPage, 2); // AdGuard
        rig.skip();                               // an answer skipped over still counts
        QVERIFY(rig.reach(4));
        rig.skip();
        QVERIFY(rig.reach(int(SetupWizardState::summaryPage)));

        SetupWizard *w = rig.wizard();
        QCOMPARE(rig.shown("wizard_done_title"), texts->wizardReviewTitle());
        QVERIFY(rig.shown("wizard_done_body") != texts->wizardDoneBody());
        // Five questions but four lines: the last page was skipped without an answer and is left
        // out.
        QStringList answers;
        for (const QLabel *label :
             w->findChildren<QLabel *>(QStringLiteral("wizard_summary_answer")))
            answers.append(label->text());
        QCOMPARE(answers, (QStringList{texts->wizardRegionRestrictive(), texts->wizardWifiYes(),
                                       texts->wizardAutostartYes(), texts->wizardDnsAdguard()}));
        QVERIFY(!rig.tunnel->killSwitch()); // nothing applied before Done

        QTest::mouseClick(w->doneButton(), Qt::LeftButton);
        // Waits for the attempt to end and not for success, since applied() stays false after a
        // refusal.
        QTRY_VERIFY(!w->applying());
        QCOMPARE(rig.wizard(), w);
        QVERIFY(!w->applied());
        QVERIFY(w->errorLine()->isVisible());
        QVERIFY2(w->errorLine()->text().contains(QStringLiteral("startup entry refused")),
                 qPrintable(w->errorLine()->text()));
        // The line names the question that failed as well as the core's reason.
        QVERIFY(w->errorLine()->text().contains(texts->wizardAutostartTitle()));
        QCOMPARE(rig.shown("wizard_done_title"), texts->wizardReviewTitle());
        // A failed run can be partly applied: the kill switch settings are already on, while
        // autostart and the DNS choice are not in effect.
        QVERIFY(rig.tunnel->systemKillSwitch());
        QVERIFY(rig.tunnel->killSwitch());
        QVERIFY(!rig.tunnel->autostart());
        QVERIFY(rig.tunnel->dnsUpstream() != QStringLiteral("94.140.14.14:53"));
        // The seen mark is written only after everything succeeded, so a failed run does not count
        // as done.
        QVERIFY(!rig.tunnels.prefs.contains(SetupWizardState::seenKey));

        // The core takes the entry now: Done again applies everything and says so.
        rig.tunnels.core.command(
            QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clear_script")},
                        {QStringLiteral("export"), QStringLiteral("TavrinInstallAutostart")}});
        QTest::keyClick(w->doneButton(), Qt::Key_Return);
        QTRY_VERIFY(w->applied());
        QVERIFY(!w->errorLine()->isVisible());
        QCOMPARE(rig.shown("wizard_done_title"), texts->wizardDoneTitle());
        QCOMPARE(rig.shown("wizard_done_body"), texts->wizardDoneBody());
        QVERIFY(rig.tunnel->autostart());
        QCOMPARE(rig.tunnel->dnsUpstream(), QStringLiteral("94.140.14.14:53"));
        QCOMPARE(rig.tunnels.prefs.boolean(SetupWizardState::seenKey), std::optional<bool>(true));
        // Once the settings are applied, the same button no longer applies but closes the
        // assistant.
        QTest::mouseClick(w->doneButton(), Qt::LeftButton);
        QTRY_VERIFY(!rig.wizard());
    }

    void skippingEverythingAppliesNothingButRecordsTheRun()
    {
        WizardRig rig;
        const auto texts = AppLocalizations::current();
        // Taken before the run, so the checks at the end do not depend on what the defaults are.
        const bool ipv6 = rig.tunnel->disableIPv6();
        const QString dns = rig.tunnel->dnsUpstream();
        for (int page = 0; page < 5; ++page)
            rig.skip();
        QVERIFY(rig.reach(int(SetupWizardState::summaryPage)));
        QCOMPARE(rig.shown("wizard_summary_empty"), texts->wizardReviewEmpty());
        QTest::mouseClick(rig.wizard()->doneButton(), Qt::LeftButton);
        QTRY_VERIFY(rig.wizard()->applied());
        // The same label first says that there is nothing to apply and later that it is done.
        QTRY_COMPARE(rig.shown("wizard_summary_empty"), texts->wizardDoneBody());
        QCOMPARE(rig.tunnel->disableIPv6(), ipv6);
        QCOMPARE(rig.tunnel->dnsUpstream(), dns);
        // A run without answers still counts as a run and leaves the seen mark.
        QCOMPARE(rig.tunnels.prefs.boolean(SetupWizardState::seenKey), std::optional<bool>(true));
    }

    void theCrossLeavesWithoutApplying()
    {
        WizardRig rig;
        rig.choose(SetupWizardState::regionPage, 0);
        rig.next();
        QVERIFY(rig.reach(1));
        QVERIFY(!rig.wizard()->closeButton()->accessibleName().isEmpty());
        QTest::mouseClick(rig.wizard()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!rig.wizard());
        // The answer from the first page is dropped, and leaving this way does not count as a run.
        QVERIFY(!rig.tunnel->systemKillSwitch());
        QVERIFY(!rig.tunnels.prefs.contains(SetupWizardState::seenKey));
    }

    // The label keeps clear of the radio mark, which sits on the leading side.
    void aChoiceKeepsItsTextOffTheRadioMark_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void aChoiceKeepsItsTextOffTheRadioMark()
    {
        QFETCH(Qt::LayoutDirection, direction);
        ChoiceTile tile;
        tile.setTexts(QStringLiteral("Yes — enable Kill Switch"));
        tile.setLayoutDirection(direction);
        // The label may wrap, so the height is asked for at the width the tile gets.
        tile.resize(300, tile.heightForWidth(300));
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        const QRect text = tile.labelWidget()->geometry();
        // 34 px on the leading side. At a width of 300 the text must start right of 34, or, right
        // to left, end left of 266.
        constexpr int radioSide = 14 + 20; // padding and mark
        if (direction == Qt::RightToLeft)
            QVERIFY2(text.right() < tile.width() - radioSide,
                     qPrintable(QString::number(text.right())));
        else
            QVERIFY2(text.left() > radioSide, qPrintable(QString::number(text.left())));
    }

    void everyControlIsNamedAndTakesTheKeyboard()
    {
        WizardRig rig;
        SetupWizard *w = rig.wizard();
        QTRY_VERIFY(w->isAncestorOf(QApplication::focusWidget()));
        ChoiceTile *first = w->choices(0).at(0);
        // The first answer has the focus on opening, so the keyboard works without a click.
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(!first->accessibleName().isEmpty());
        QVERIFY(!first->accessibleDescription().isEmpty());
        QTest::keyClick(first, Qt::Key_Space);
        QVERIFY(first->isMarked());
        // Return marks a choice just as Space does; it does not move on to the next page.
        QTest::keyClick(w->choices(0).at(1), Qt::Key_Return);
        QVERIFY(w->choices(0).at(1)->isMarked());
        QTest::keyClick(w->nextButton(), Qt::Key_Return);
        QVERIFY(rig.reach(1));
        // The focus follows to the first choice of the new page instead of staying on Next.
        QTRY_COMPARE(QApplication::focusWidget(), w->choices(1).at(0));
    }
};

QTEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"
