/*
 * Drives the kit's widgets as a user would, with clicks and keys, and checks what they report
 * back. Pages, dialogs and sheets answer through coroutines, so the tests launch those with
 * start() and look at the stored value: empty while the question is open, filled once it is
 * answered. A check straight after an action demands that the answer comes within that call, while
 * the QTRY_ macros allow for animations, timers and deferred deletion. The theme and the shortened
 * timings are set once, before the first test.
 */
#include "support/await_task.h"

#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/dialogs.h"
#include "widgets/filled_button.h"
#include "widgets/kit_dialog.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigator.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/segmented_button.h"
#include "widgets/snack_bar_host.h"
#include "widgets/switch.h"
#include "widgets/text_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace {
// Starts `task` and keeps its result once it completes.
template<typename T>
struct Started
{
    // Empty until the task completes. For tasks that give a QVariant there are three states: empty
    // is still waiting, an invalid QVariant is finished without a result, and a valid one is the
    // result.
    std::optional<T> value;
};

// Runs the task without blocking the test. The result lives in shared storage, held by both the
// caller and the waiting coroutine, so it can still be read after the widget that asked has been
// destroyed.
template<typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Started<T>>();
    // The lambda takes parameters instead of captures: parameters are moved into the coroutine's
    // frame, while captures would die with the temporary lambda at the end of this statement.
    [](QCoro::Task<T> t, std::shared_ptr<Started<T>> o) -> QCoro::Task<void> {
        o->value = co_await std::move(t);
    }(std::move(task), out);
    return out;
}

// The dialog on top at this moment, or null when none is open.
QWidget *modal()
{
    return QApplication::activeModalWidget();
}
} // namespace

class TstKitWidgets final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The theme comes first, since tests below compare fonts and sizes that depend on it.
        applyTheme(tavrinLightTheme(Theme::defaultAccent()));
        KitTimings::setCurrent(KitTimings().scaled(0.01));
    }

    // Two pages are stacked and popped in turn; each result must reach the push that opened the
    // page on top, and leave the one beneath waiting.
    void navigatorPushCompletesWithThePoppedResult()
    {
        QWidget window;
        auto *root = new QWidget;
        auto *navigator = new Navigator(root, &window);
        window.resize(400, 600);
        navigator->resize(400, 600);
        window.show();
        QSignalSpy pushed(navigator, &Navigator::pushed);
        QSignalSpy popped(navigator, &Navigator::popped);

        auto *picker = new QWidget;
        auto first = start(navigator->push(picker));
        // The root does not count towards the depth, so the first pushed page makes it 1.
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->currentPage(), picker);
        QCOMPARE(Navigator::of(picker), navigator);
        QVERIFY(!first->value);

        auto *detail = new QWidget;
        auto second = start(navigator->push(detail));
        QCOMPARE(navigator->depth(), 2);
        navigator->pop(QStringLiteral("ignored by nobody"));
        // No event loop runs between the pop and this line, so pop() has to complete the waiting
        // push before it returns.
        QCOMPARE(second->value->toString(), QStringLiteral("ignored by nobody"));
        QVERIFY(!first->value);
        QCOMPARE(navigator->currentPage(), picker);

        // The picker is on top again, so 42 answers the first push.
        navigator->pop(42);
        QCOMPARE(first->value->toInt(), 42);
        QCOMPARE(navigator->currentPage(), root);
        // Two pushes and two pops so far; the root itself announces neither.
        QCOMPARE(pushed.count(), 2);
        QCOMPARE(popped.count(), 2);
        // The root is never popped.
        navigator->pop(1);
        QCOMPARE(navigator->currentPage(), root);
        QTRY_VERIFY(root->isVisible());
    }

    // Nothing here connects the back button: the bar has to find out by itself whether its page
    // was pushed, and pop it when clicked.
    void appBarBacksOutOfPushedPagesOnly()
    {
        QWidget window;
        auto *rootBar = new AppBar(QStringLiteral("Root"));
        rootBar->setBackLabel(QStringLiteral("Back"));
        auto *navigator = new Navigator(rootBar, &window);
        navigator->resize(400, 600);
        window.show();
        auto *back = rootBar->findChild<QAbstractButton *>(QStringLiteral("back_button"));
        // A back label alone does not bring up the button on the root page.
        QVERIFY(back && !back->isVisible());

        auto *pageBar = new AppBar(QStringLiteral("Page"));
        pageBar->setBackLabel(QStringLiteral("Back"));
        auto result = start(navigator->push(pageBar));
        auto *pageBack = pageBar->findChild<QAbstractButton *>(QStringLiteral("back_button"));
        QVERIFY(pageBack->isVisible());
        QCOMPARE(pageBack->toolTip(), QStringLiteral("Back"));
        pageBack->click();
        // Only completion matters here; the click passes no result to check.
        QVERIFY(result->value);
        QCOMPARE(navigator->currentPage(), rootBar);
    }

    // Both ways out must finish the push with an invalid QVariant. A push left unfinished would
    // keep its coroutine waiting forever.
    void navigatorEscapeAndDestructionGiveNoResult()
    {
        auto window = std::make_unique<QWidget>();
        auto *navigator = new Navigator(new QWidget, window.get());
        window->show();
        auto escaped = start(navigator->push(new QWidget));
        QTest::keyClick(navigator, Qt::Key_Escape);
        QVERIFY(escaped->value);
        QVERIFY(!escaped->value->isValid());

        auto dropped = start(navigator->push(new QWidget));
        // Deletes the navigator along with its window while the push is still open. The stored
        // answer is not owned by the window, so the next lines can read it.
        window.reset();
        QVERIFY(dropped->value);
        QVERIFY(!dropped->value->isValid());
    }

    // The "how" column holds either a key, "escape" or "enter", or the object name of the button
    // to click.
    void confirmDialogAnswers_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirm button") << false << "dialog_confirm" << true;
        QTest::newRow("cancel button") << false << "dialog_cancel" << false;
        QTest::newRow("escape") << false << "escape" << false;
        QTest::newRow("enter takes the default") << false << "enter" << true;
        QTest::newRow("destructive: confirm button") << true << "dialog_confirm" << true;
        QTest::newRow("destructive: escape") << true << "escape" << false;
        // Enter must not do the harm: it takes Cancel.
        QTest::newRow("destructive: enter takes the safe way") << true << "enter" << false;
    }
    // Opens the dialog, checks how it presents the two choices, then answers it in the way the row
    // names.
    void confirmDialogAnswers()
    {
        QFETCH(bool, destructive);
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QWidget window;
        window.show();
        auto result = start(confirmDialog(&window, {QStringLiteral("Disable kill switch?"),
                                                    QStringLiteral("Traffic may leave the tunnel."),
                                                    QStringLiteral("Disable"),
                                                    QStringLiteral("Cancel"), destructive}));
        auto *dialog = qobject_cast<KitDialog *>(modal());
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("dialog_confirm"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("dialog_cancel"));
        // The default button is the one Enter presses, so exactly one of the two may have it. With
        // destructive set it is Cancel, which is why that row's Enter expects false.
        QCOMPARE(confirm->isDefault(), !destructive);
        QCOMPARE(cancel->isDefault(), destructive);
        // The error tone marks the harmful choice, and must be absent from a harmless one.
        QCOMPARE(confirm->property("tone").toString() == QLatin1String("error"), destructive);
        if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            dialog->findChild<QPushButton *>(how)->click();
        QTRY_VERIFY(result->value);
        QCOMPARE(*result->value, answer);
        // The answer may arrive before the dialog has gone, so its closing is waited for
        // separately.
        QTRY_VERIFY(!modal());
    }

    // The app lock engaging closes what was asked over the screens it hides, each as cancelled.
    void openDialogsAndSheetsCloseAsCancelled()
    {
        QWidget window;
        window.resize(400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The sheet is opened first and the dialog over it, so two questions are pending when the
        // cancelling starts.
        auto sheetAnswer = start(BottomSheet::open(&window, new QWidget));
        auto asked = start(
            confirmDialog(&window, {QStringLiteral("Sign out?"), QString(),
                                    QStringLiteral("Sign out"), QStringLiteral("Cancel"), false}));
        QVERIFY(qobject_cast<KitDialog *>(modal()));
        // Both answers are checked without running the event loop, so they must be given inside
        // this call. The widgets themselves may go later, hence the waits at the end.
        cancelOpenDialogs(&window);
        QVERIFY(asked->value);
        QCOMPARE(*asked->value, false);
        QVERIFY(sheetAnswer->value);
        // Cancelled means false for a yes-or-no dialog, but an invalid QVariant for a sheet, whose
        // result can be of various types.
        QVERIFY(!sheetAnswer->value->isValid());
        QTRY_VERIFY(!modal());
        QTRY_VERIFY(!window.findChild<BottomSheet *>());
    }

    // Tab and Shift+Tab go round the sheet's controls; nothing behind the scrim takes the focus.
    void bottomSheetKeepsTheKeyboardInside()
    {
        QWidget window;
        window.resize(400, 700);
        auto *column = new QVBoxLayout(&window);
        auto *behind = new QPushButton(QStringLiteral("Behind"));
        behind->setObjectName(QStringLiteral("behind"));
        column->addWidget(behind);
        column->addWidget(new QPushButton(QStringLiteral("Also behind")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QApplication::focusWidget() answers for the active window, and the whole test relies on
        // it.
        QApplication::setActiveWindow(&window);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        QList<QPushButton *> inside;
        for (const char *name : {"first", "second", "third"}) {
            inside.append(new QPushButton(QString::fromLatin1(name)));
            rows->addWidget(inside.last());
        }
        // Opened from a button inside the window, not from the window itself; the sheet must still
        // cover that button's surroundings.
        auto answer = start(BottomSheet::open(behind, content));
        QPointer<BottomSheet> sheet = BottomSheet::of(content);
        QVERIFY(sheet);
        QSet<QWidget *> reached;
        // Every third step goes backwards. Starting on "first", the focus goes second, third, back
        // to second, third, first, back to third, first, second, so it wraps round the end in both
        // directions.
        for (int i = 0; i < 8; ++i) {
            // The key goes to whatever has the focus now, so each step starts where the last one
            // ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            i % 3 == 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused && sheet->isAncestorOf(focused),
                     qPrintable(focused ? focused->objectName() : QStringLiteral("<none>")));
            reached.insert(focused);
        }
        QCOMPARE(reached.size(), 3); // every control of the sheet, and only those
        // A widget behind that asks for the focus does not keep it.
        behind->setFocus();
        // The focus may land on a control of the sheet or on the sheet itself; isAncestorOf() does
        // not count the widget as its own ancestor, so that case is tested apart.
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == sheet);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(answer->value);
        // The QPointer turns null once the sheet is really deleted, not merely hidden.
        QTRY_VERIFY(!sheet);
    }

    void alertCompletesWhenTheParentGoes()
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        bool done = false;
        // An alert gives no value, and start() cannot store a void result, so this coroutine
        // raises a flag instead. The flag is a local taken by reference, and must stay in scope
        // until the task ends.
        [](QWidget *parent, bool &flag) -> QCoro::Task<void> {
            co_await alertDialog(parent, QStringLiteral("Title"), QStringLiteral("Body"),
                                 QStringLiteral("Close"));
            flag = true;
        }(window.get(), done);
        QVERIFY(qobject_cast<KitDialog *>(modal()));
        QVERIFY(!done);
        // Nobody presses Close: deleting the parent alone has to let the waiting coroutine go on,
        // within this call.
        window.reset();
        QVERIFY(done);
    }

    // Three messages go through the bar: the first leaves on its timer, the second and third are
    // hidden by hand. The signals must pair up, one shown and one hidden for each.
    void snackBarsQueueInOrder()
    {
        QWidget window;
        window.resize(400, 600);
        auto *host = new SnackBarHost(&window);
        window.show();
        QCOMPARE(SnackBarHost::of(&window), host);
        QSignalSpy shown(host, &SnackBarHost::messageShown);
        QSignalSpy hidden(host, &SnackBarHost::messageHidden);
        host->showMessage(QStringLiteral("first"), std::chrono::milliseconds(40));
        // The second stays until hidden, so a slow machine cannot miss it between two polls.
        host->showMessage(QStringLiteral("second"), std::chrono::hours(1));
        QCOMPARE(host->currentText(), QStringLiteral("first"));
        // The message on show is not counted as queued, so of the two given only "second" is
        // waiting.
        QCOMPARE(host->queuedCount(), 1);
        QVERIFY(host->isVisible());
        QTRY_COMPARE(host->currentText(), QStringLiteral("second"));
        // The first value(0) picks the first emission, the second its first argument. An absent
        // emission gives an empty string, which fails the comparison rather than crashing.
        QCOMPARE(hidden.value(0).value(0).toString(), QStringLiteral("first"));
        // Hiding the current one brings the next at once; an empty queue hides the bar.
        host->showMessage(QStringLiteral("third"));
        host->hideCurrent();
        QCOMPARE(host->currentText(), QStringLiteral("third"));
        host->hideCurrent();
        QCOMPARE(host->currentText(), QString());
        QVERIFY(!host->isVisible());
        // All three were shown, and the hidden count adds the one that timed out to the two hidden
        // by hand.
        QCOMPARE(shown.count(), 3);
        QCOMPARE(hidden.count(), 3);
    }

    // An invalid QVariant is the expected result where the sheet is dismissed; only an explicit
    // close brings the 7 back.
    void bottomSheetCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("result");
        // The content built in a sheet prepared ahead, as the pickers do.
        QTest::addColumn<bool>("prepared");
        QTest::newRow("escape") << "escape" << QVariant() << false;
        QTest::newRow("scrim click") << "scrim" << QVariant() << false;
        QTest::newRow("close with a value") << "close" << QVariant(7) << false;
        QTest::newRow("prepared, escape") << "escape" << QVariant() << true;
        QTest::newRow("prepared, close with a value") << "close" << QVariant(7) << true;
    }
    // One path for both kinds of sheet: with content built beforehand, open() must take the sheet
    // that exists, otherwise it makes one around the given widget.
    void bottomSheetCloses()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, result);
        QFETCH(bool, prepared);
        QWidget window;
        window.resize(400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *content = prepared ? BottomSheet::prepare(&window) : new QWidget;
        // The content of a prepared sheet already lies in one, while a bare widget has none and
        // gives null.
        QPointer<BottomSheet> ahead = BottomSheet::of(content);
        QCOMPARE(bool(ahead), prepared);
        // Prepared, it stays out of sight until opened.
        QVERIFY(!ahead || !ahead->isVisible());
        content->setMinimumHeight(200);
        auto answer = start(BottomSheet::open(&window, content));
        QPointer<BottomSheet> sheet = BottomSheet::of(content);
        QVERIFY(sheet);
        QVERIFY(!prepared || sheet == ahead);
        // A prepared sheet that was not reused would show up here as a second one.
        QCOMPARE(window.findChildren<BottomSheet *>().size(), 1);
        // QRect::bottom() is the last row inside, so in a window 700 high the panel rests at 699.
        // The wait lets it slide up first; clicking earlier could hit it on its way.
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), window.height() - 1);
        QVERIFY(sheet->panel()->height() >= 200);
        if (how == QLatin1String("escape"))
            QTest::keyClick(content, Qt::Key_Escape);
        else if (how == QLatin1String("scrim"))
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        else
            sheet->close(7);
        QVERIFY(answer->value);
        // For a dismissed sheet this compares two invalid variants, which are equal.
        QCOMPARE(*answer->value, result);
        QTRY_VERIFY(!sheet);
    }

    void segmentedButtonReportsUserChoicesOnly()
    {
        SegmentedButton segments(
            {QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")});
        segments.setObjectName(QStringLiteral("theme_mode"));
        QSignalSpy changed(&segments, &SegmentedButton::selectionChanged);
        // Set from code, the choice changes without a signal, so a settings page can load its
        // stored value without writing it back.
        segments.setSelectedIndex(2);
        QCOMPARE(segments.selectedIndex(), 2);
        QCOMPARE(changed.count(), 0);
        segments.segment(1)->click();
        QCOMPARE(segments.selectedIndex(), 1);
        QCOMPARE(changed.count(), 1);
        // Each segment takes its name from the whole button's object name and its own index, which
        // lets tests find it.
        QCOMPARE(segments.segment(0)->objectName(), QStringLiteral("theme_mode_0"));
    }

    // Read right after setChecked(), the position must already be at its end; after a click it may
    // travel there, so that check waits.
    void switchSlidesOnlyWhenToggledByTheUser()
    {
        Switch toggle;
        toggle.show();
        toggle.setChecked(true);
        QCOMPARE(toggle.position(), 1.0);
        toggle.click();
        QVERIFY(!toggle.isChecked());
        QTRY_COMPARE(toggle.position(), 0.0);
    }

    // Both conditions are switched off in turn: a known value stops the turning while shown, and
    // hiding stops it while the value is unknown.
    void progressTurnsOnlyWhileShownAndUnknown()
    {
        ProgressIndicator progress;
        QVERIFY(!progress.isTurning());
        progress.show();
        QVERIFY(progress.isTurning());
        progress.setValue(0.5);
        QVERIFY(!progress.isTurning());
        // No value means that the progress is unknown, so the turning has to start again without
        // another show().
        progress.setValue(std::nullopt);
        QVERIFY(progress.isTurning());
        progress.hide();
        QVERIFY(!progress.isTurning());
    }

    void focusLookOnlyForTheKeyboard()
    {
        QWidget window;
        auto *first = new FilledButton(QStringLiteral("First"), &window);
        auto *second = new TextButton(QStringLiteral("Second"), &window);
        // There is no layout, so the second button would otherwise lie over the first.
        second->move(0, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus given by the program must not bring up the look, although the button does have the
        // focus.
        first->setFocus(Qt::OtherFocusReason);
        QVERIFY(!first->property("keyboardFocus").toBool());
        // Tab moves the focus with a keyboard reason, which is what the property has to tell
        // apart.
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(second->hasFocus());
        QVERIFY(second->property("keyboardFocus").toBool());
        QVERIFY(!first->property("keyboardFocus").toBool());
    }

    // The focus look is a change of colour: a button that grew with it would jolt its dialog
    // or row each time the keyboard reached it.
    void focusLookKeepsTheSize_data()
    {
        using Make = std::function<QWidget *(QWidget *)>;
        // Each row carries a factory, not a widget, since the button has to be created in the
        // window of the test that uses it.
        QTest::addColumn<Make>("make");
        QTest::newRow("filled") << Make(
            [](QWidget *parent) { return new FilledButton(QStringLiteral("Delete"), parent); });
        QTest::newRow("outlined") << Make(
            [](QWidget *parent) { return new OutlinedButton(QStringLiteral("Later"), parent); });
        QTest::newRow("text") << Make(
            [](QWidget *parent) { return new TextButton(QStringLiteral("Cancel"), parent); });
        QTest::newRow("chip") << Make(
            [](QWidget *parent) { return new Chip(QStringLiteral("Germany"), QString(), parent); });
    }

    void focusLookKeepsTheSize()
    {
        // The same type as the alias of the data function, which is not visible here; QFETCH needs
        // an exact match with the column.
        QFETCH(std::function<QWidget *(QWidget *)>, make);
        QWidget window;
        // Takes the focus first, so that the button under test can be measured without it and then
        // reached by a single Tab.
        auto *before = new TextButton(QStringLiteral("Before"), &window);
        QWidget *button = make(&window);
        button->move(0, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
        const QSize resting = button->sizeHint();
        const QSize restingMinimum = button->minimumSizeHint();
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(button->property("keyboardFocus").toBool());
        QCOMPARE(button->sizeHint(), resting);
        QCOMPARE(button->minimumSizeHint(), restingMinimum);
    }

    // The kept heights of a wrapped label answer as a plain label does, after every change that
    // moves its text.
    void wrappedLabelHeightsFollowEveryChange_data()
    {
        using Change = std::function<void(QLabel &)>;
        // Each change works on a QLabel reference, so the very same call can be made on the kit's
        // label and on the plain one.
        QTest::addColumn<Change>("change");
        QTest::newRow("text") << Change([](QLabel &l) {
            l.setText(QStringLiteral("A much longer line of text that wraps over several lines "
                                     "at the narrow widths a layout tries first"));
        });
        QTest::newRow("font") << Change([](QLabel &l) {
            QFont f = l.font();
            // pixelSize() is -1 for a font sized in points, and doubling that would be no size at
            // all; such a font gets 30 instead. A 14 pixel font becomes 28.
            f.setPixelSize(f.pixelSize() > 0 ? f.pixelSize() * 2 : 30);
            l.setFont(f);
        });
        QTest::newRow("margins") << Change([](QLabel &l) { l.setContentsMargins(20, 4, 30, 9); });
        QTest::newRow("margin") << Change([](QLabel &l) { l.setMargin(12); });
        QTest::newRow("indent") << Change([](QLabel &l) { l.setIndent(40); });
        QTest::newRow("no wrapping") << Change([](QLabel &l) { l.setWordWrap(false); });
        QTest::newRow("rich text") << Change([](QLabel &l) {
            l.setTextFormat(Qt::RichText);
            l.setText(QStringLiteral("<b>Bold</b> words and <i>more</i> words to wrap"));
        });
    }

    void wrappedLabelHeightsFollowEveryChange()
    {
        QFETCH(std::function<void(QLabel &)>, change);
        Label label(QStringLiteral("Short text to wrap"));
        QLabel plain(label.text());
        // Both labels must start out alike, or the heights would differ before any change is made.
        plain.setFont(label.font());
        plain.setTextFormat(label.textFormat());
        for (QLabel *l : {static_cast<QLabel *>(&label), &plain})
            l->setWordWrap(true);
        // The last width repeats the first, so a height that was kept is asked for again after
        // others came between.
        const QList<int> widths{60, 120, 240, 60};
        // This round also fills the kept heights. Without it the change would find nothing stale,
        // and the second round would prove little.
        for (int w : widths)
            QCOMPARE(label.heightForWidth(w), plain.heightForWidth(w));
        change(label);
        change(plain);
        for (int w : widths)
            QCOMPARE(label.heightForWidth(w), plain.heightForWidth(w));
    }

    // The click must report the index of the destination, and the badge must follow its count.
    void navigationBarBadgeAndSelection()
    {
        NavigationBar bar({{QStringLiteral("server"), QStringLiteral("server_filled"),
                            QStringLiteral("Servers"), QStringLiteral("tab_servers")},
                           {QStringLiteral("person"), QStringLiteral("person_filled"),
                            QStringLiteral("Account"), QStringLiteral("tab_account")}});
        bar.show();
        QSignalSpy selected(&bar, &NavigationBar::destinationSelected);
        auto *account = bar.findChild<QAbstractButton *>(QStringLiteral("tab_account"));
        QVERIFY(account);
        account->click();
        // The expected index is 1 and not 0 for a reason: a missing signal would read as 0 and
        // fail here.
        QCOMPARE(selected.value(0).value(0).toInt(), 1);
        QCOMPARE(bar.selectedIndex(), 1);
        bar.setBadgeCount(1, 3);
        // The badge is looked up as the first child widget of the button; it shows for 3 and hides
        // for 0.
        QVERIFY(account->findChild<QWidget *>()->isVisible());
        bar.setBadgeCount(1, 0);
        QVERIFY(!account->findChild<QWidget *>()->isVisible());
    }
};

QTEST_MAIN(TstKitWidgets)
#include "tst_kit_widgets.moc"
