/*
 * Checks that a theme switch restyles each widget once and at the right time: what is shown at
 * once, a hidden page when it is shown or on later turns of the event loop. Most tests prepare one
 * look, apply the other, build a window with a shown and a hidden page, and then switch. An event
 * filter counts the style changes, while the palette tells which look a label has. The restyler
 * works on application-wide state, so each of these tests sets its own starting look first. The
 * rewriting of style sheet selectors is tested separately, on text alone.
 */
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "theme/theme.h"
#include "theme/theme_restyler.h"
#include "widgets/label.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// Counts the style changes a widget receives.
class StyleChanges final : public QObject
{
public:
    // Counting starts here, so the style changes from building and first showing the widget are
    // left out when this is made afterwards. The filter is not owned by the widget; QObject
    // removes it when this object is destroyed.
    explicit StyleChanges(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::StyleChange ? 1 : 0;
        // False passes the event on; true would keep the widget from handling its own style
        // change.
        return false;
    }
};

// Reads the colour from the palette, so a look can be checked right after a switch, without
// waiting for a repaint.
QColor textOf(const QWidget *label)
{
    return label->palette().color(label->foregroundRole());
}

// A window with two pages, one shown; each holds a muted label.
struct TwoPages
{
    TwoPages()
    {
        auto *layout = new QVBoxLayout(&window);
        stack = new QStackedWidget;
        layout->addWidget(stack);
        // The reference lets the loop fill the array itself. The first page added becomes the
        // current one, so labels[0] is shown and labels[1] is hidden until the index changes.
        for (Label *&label : labels) {
            auto *page = new QWidget;
            auto *pageLayout = new QVBoxLayout(page);
            label = new Label(QStringLiteral("Text"), Label::Style::bodyMedium, Label::Tone::muted);
            pageLayout->addWidget(label);
            stack->addWidget(page);
        }
        window.resize(300, 200);
        window.show();
    }
    QWidget window;
    QStackedWidget *stack = nullptr;
    Label *labels[2] = {nullptr, nullptr};
};
} // namespace

class TstThemeRestyler final : public QObject
{
    Q_OBJECT

private slots:
    void scopedRulesNameTheLookOnTheWidgetTheyStyle_data()
    {
        // The look goes on the last widget of each selector, the one that gets styled, and before
        // any ":" state or "::" sub-control. Selectors in a comma list each get their own, and
        // each rule ends with a newline.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("scoped");
        QTest::newRow("plain") << QStringLiteral("Card { a: 1; }")
                               << QStringLiteral("Card[themeLook=\"dark\"] { a: 1; }\n");
        QTest::newRow("pseudo-state")
            << QStringLiteral("FilledButton[tone=\"error\"]:hover { a: 1; }")
            << QStringLiteral("FilledButton[tone=\"error\"][themeLook=\"dark\"]:hover { a: 1; }\n");
        QTest::newRow("sub-control")
            << QStringLiteral("QScrollBar::handle:hover { a: 1; }")
            << QStringLiteral("QScrollBar[themeLook=\"dark\"]::handle:hover { a: 1; }\n");
        QTest::newRow("child and descendant, listed")
            << QStringLiteral(
                   "QScrollArea > QWidget#port, DropDownField QAbstractItemView { a: 1; }")
            << QStringLiteral("QScrollArea > QWidget#port[themeLook=\"dark\"], DropDownField "
                              "QAbstractItemView[themeLook=\"dark\"] { a: 1; }\n");
    }

    void scopedRulesNameTheLookOnTheWidgetTheyStyle()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, scoped);
        QCOMPARE(ThemeRestyler::scoped(sheet, QStringLiteral("dark")), scoped);
    }

    void aSwitchRestylesWhatIsShownNowAndAHiddenPageWhenItIsShown()
    {
        const Theme light = tavrinLightTheme(Theme::defaultAccent());
        const Theme dark = tavrinDarkTheme(Theme::defaultAccent());
        // Dark is prepared before the widgets exist. With a look that was not prepared, as in
        // aNewAccentRestylesHiddenWidgetsToo(), the hidden page is not left waiting.
        prepareThemeLook(dark);
        applyThemeLook(light);
        TwoPages pages;
        QVERIFY(QTest::qWaitForWindowExposed(&pages.window));
        Label *shown = pages.labels[0];
        Label *hidden = pages.labels[1];
        QCOMPARE(textOf(shown), light.colors.onSurfaceVariant);
        const StyleChanges shownChanges(shown);
        const StyleChanges hiddenChanges(hidden);

        applyThemeLook(dark);
        QCOMPARE(textOf(shown), dark.colors.onSurfaceVariant);
        // Exactly one change: a second would mean the label was restyled twice for a single
        // switch.
        QCOMPARE(shownChanges.count, 1);
        QVERIFY(ThemeRestyler::isCurrent(shown));
        // The hidden page waits for its next show.
        QCOMPARE(hiddenChanges.count, 0);
        QVERIFY(!ThemeRestyler::isCurrent(hidden));

        // Shown, it takes the look before it is drawn.
        pages.stack->setCurrentIndex(1);
        // No events are processed between the page change and this check, so the restyling has to
        // happen within setCurrentIndex() itself.
        QCOMPARE(textOf(hidden), dark.colors.onSurfaceVariant);
        QCOMPARE(hiddenChanges.count, 1);
        QVERIFY(ThemeRestyler::isCurrent(hidden));

        // Back to light: now the first page is the one that waits.
        applyThemeLook(light);
        QCOMPARE(textOf(hidden), light.colors.onSurfaceVariant);
        QVERIFY(!ThemeRestyler::isCurrent(shown));
        pages.stack->setCurrentIndex(0);
        QCOMPARE(textOf(shown), light.colors.onSurfaceVariant);
        // Two in all: dark at the first switch, and light now that the page is back. While hidden
        // it took no change.
        QCOMPARE(shownChanges.count, 2);
        // A page shown again in the look it already has is left alone.
        pages.stack->setCurrentIndex(1);
        // Also two: dark when it was first shown and light at the second switch, with none added
        // by this show.
        QCOMPARE(hiddenChanges.count, 2);
    }

    void aSwitchInStepsEndsWithWhatIsShownRestyledAndSaysSoOnce()
    {
        const Theme light = tavrinLightTheme(Theme::defaultAccent());
        const Theme dark = tavrinDarkTheme(Theme::defaultAccent());
        prepareThemeLook(dark);
        applyThemeLook(light);
        TwoPages pages;
        QVERIFY(QTest::qWaitForWindowExposed(&pages.window));
        Label *shown = pages.labels[0];
        const StyleChanges shownChanges(shown);

        int done = 0;
        applyThemeLookInSteps(dark, [&done] { ++done; });
        // The call returns while the switch is still under way; the QTRY below runs the event loop
        // that lets it finish.
        QVERIFY(ThemeRestyler::isShowing());
        QTRY_COMPARE(done, 1);
        QVERIFY(!ThemeRestyler::isShowing());
        QCOMPARE(textOf(shown), dark.colors.onSurfaceVariant);
        QCOMPARE(shownChanges.count, 1);
        QVERIFY(ThemeRestyler::isCurrent(&pages.window));

        // A switch under way that another one overtakes still says it ended, and the last
        // look is the one shown.
        int overtaken = 0;
        // Both calls are made in the same turn, so applyThemeLook() has to end the light switch
        // and call its callback before it returns.
        applyThemeLookInSteps(light, [&overtaken] { ++overtaken; });
        applyThemeLook(dark);
        QCOMPARE(overtaken, 1);
        QVERIFY(!ThemeRestyler::isShowing());
        // Gives any step left over from the light switch a chance to run; it must not bring light
        // back.
        QCoreApplication::processEvents();
        QCOMPARE(textOf(shown), dark.colors.onSurfaceVariant);
        QVERIFY(ThemeRestyler::isCurrent(shown));
        // The callback of the first switch, long finished, must not be called again by the later
        // ones.
        QCOMPARE(done, 1);
    }

    void aSwitchInStepsRestylesAKeptHiddenPageOnLaterTurns()
    {
        const Theme light = tavrinLightTheme(Theme::defaultAccent());
        const Theme dark = tavrinDarkTheme(Theme::defaultAccent());
        prepareThemeLook(dark);
        applyThemeLook(light);
        TwoPages pages;
        QVERIFY(QTest::qWaitForWindowExposed(&pages.window));
        Label *hidden = pages.labels[1];
        const StyleChanges hiddenChanges(hidden);

        int done = 0;
        applyThemeLookInSteps(dark, [&done] { ++done; });
        // Not in the turn of the switch, which is for what is shown.
        QVERIFY(!ThemeRestyler::isCurrent(hidden));
        QTRY_COMPARE(done, 1);
        // The callback speaks only for what is shown, so the hidden page may still be waiting when
        // it comes and needs a wait of its own.
        QTRY_VERIFY(ThemeRestyler::isCurrent(hidden));
        QCOMPARE(textOf(hidden), dark.colors.onSurfaceVariant);
        QCOMPARE(hiddenChanges.count, 1);
        // Shown again, it is drawn as it is.
        pages.stack->setCurrentIndex(1);
        QCOMPARE(hiddenChanges.count, 1);
    }

    void aWidgetBuiltAfterASwitchStartsInTheLookShown()
    {
        const Theme dark = tavrinDarkTheme(Theme::defaultAccent());
        // The roles are swapped here: light is only prepared and dark is applied, so a label that
        // started in the prepared look would fail.
        prepareThemeLook(tavrinLightTheme(Theme::defaultAccent()));
        applyThemeLook(dark);
        Label label(QStringLiteral("Text"), Label::Style::bodyMedium, Label::Tone::muted);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(textOf(&label), dark.colors.onSurfaceVariant);
        QVERIFY(ThemeRestyler::isCurrent(&label));
    }

    void aNewAccentRestylesHiddenWidgetsToo()
    {
        applyThemeLook(tavrinLightTheme(Theme::defaultAccent()));
        TwoPages pages;
        QVERIFY(QTest::qWaitForWindowExposed(&pages.window));
        // The label's parent is the second page, which is not current, so it stays hidden for the
        // whole test.
        auto *hidden = new Label(QStringLiteral("Text"), Label::Style::bodyMedium,
                                 Label::Tone::primary, pages.stack->widget(1));
        // A widget is normally polished when first shown. Doing it now gives the hidden label the
        // old accent, so that there is something to replace.
        hidden->ensurePolished();
        const QColor accent(0xFF, 0x40, 0x81);
        applyThemeLook(tavrinLightTheme(accent));
        // The page is never shown, so the new accent must have reached the label during the
        // switch.
        QCOMPARE(textOf(hidden), accent);
        QVERIFY(ThemeRestyler::isCurrent(hidden));
    }
};

QTEST_MAIN(TstThemeRestyler)
#include "tst_theme_restyler.moc"
