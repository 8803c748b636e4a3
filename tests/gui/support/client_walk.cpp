/*
 * Drives the application's window over the rig's simulated server as a keyboard user would, and
 * returns what went wrong as lines of text. walk() strings named steps together; step() runs one
 * action, times it, then gathers its failure, suspicious log lines, Qt warnings and controls that
 * lack an accessible name. Actions find widgets by name, send them keys, and answer with an empty
 * string for success or else the reason. The order of steps counts, since each starts from the
 * screen the last one left. Qt warnings go through one process-wide list, so only one walk object
 * may exist at a time.
 */
#include "support/client_walk.h"

#include "support/account_traces.h"
#include "support/app_scope_rig.h"
#include "support/stall_meter.h"
#include "support/turning_wait.h"

#include "app/auth_gate.h"
#include "app/main_screen.h"
#include "app/staged_retranslation.h"
#include "app/tavrin_app.h"
#include "appearance/theme_provider.h"
#include "theme/theme_restyler.h"
#include "widgets/navigation_item.h"
#include "widgets/navigation_view.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMutex>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

namespace {
// Words of a log line that tell of something gone wrong.
const QStringList kTroubleWords{
    QStringLiteral("error"),       QStringLiteral("fail"),      QStringLiteral("warning"),
    QStringLiteral("rejected"),    QStringLiteral("refused"),   QStringLiteral("could not"),
    QStringLiteral("not removed"), QStringLiteral("timed out"), QStringLiteral("unreadable"),
    QStringLiteral("exception"),   QStringLiteral("crash")};

// Qt calls a message handler on whichever thread logs, so the list is reached only under this
// lock.
QMutex g_warningsLock;
QStringList *g_warnings = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Keeps warnings and worse for step(), and passes messages of all types on to the handler that was
// there before. The lock ends with the inner block, so that handler does not run under it. A null
// list means no walk is collecting, and the message is only passed on.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        const QMutexLocker locker(&g_warningsLock);
        if (g_warnings)
            g_warnings->append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// QObject::receivers() is protected; a pointer to it taken through a derived class is not.
struct ReceiverCount : QObject
{
    // The signal has to be written with SIGNAL(), since receivers() looks it up by its signature
    // text. The result is a number of connections; it says nothing of what the connected code
    // does.
    static int of(const QObject *object, const char *signal)
    {
        return (object->*(&ReceiverCount::receivers))(signal);
    }
};

// Tells whether anything listens to the button, by adding up the connections of the signals a
// press can raise. One connection on any of them is enough, so a button that only reports
// toggled() counts as answered.
bool answered(const QAbstractButton *button)
{
    int count = ReceiverCount::of(button, SIGNAL(clicked(bool))) +
                ReceiverCount::of(button, SIGNAL(pressed())) +
                ReceiverCount::of(button, SIGNAL(released())) +
                ReceiverCount::of(button, SIGNAL(toggled(bool)));
    // A button in a group may have no connection of its own and be served by the group's signals,
    // so those count for it as well.
    if (const QButtonGroup *group = button->group()) {
        count += ReceiverCount::of(group, SIGNAL(buttonClicked(QAbstractButton *))) +
                 ReceiverCount::of(group, SIGNAL(buttonToggled(QAbstractButton *, bool))) +
                 ReceiverCount::of(group, SIGNAL(idClicked(int))) +
                 ReceiverCount::of(group, SIGNAL(idToggled(int, bool)));
    }
    return count > 0;
}

// Names a widget for a report by its chain of parents, outermost first. A parent without an object
// name appears by its class name, so a button "ok" in an unnamed QFrame ends in "QFrame/ok".
QString pathOf(const QWidget *widget)
{
    QStringList parts;
    for (const QObject *o = widget; o; o = o->parent()) {
        QString name = o->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(o->metaObject()->className());
        parts.prepend(name);
    }
    return parts.join(u'/');
}

// Stricter than isVisible(), which stays true for a widget scrolled out of its area or clipped
// away; such a widget has an empty visible region and is left out of the inspection.
bool shownWidget(const QWidget *w)
{
    return w->isVisible() && !w->visibleRegion().isEmpty();
}

// Shown in a window, with a size: a dialog's content counts even where the platform reports no
// visible region for it.
bool isLiveShown(const QWidget *w, const QString &name)
{
    // The name may be an object name or a class name, so a screen without an object name can be
    // looked for by its class.
    return w->isVisible() && !w->size().isEmpty() &&
           (w->objectName() == name || QLatin1String(w->metaObject()->className()) == name);
}

// The search starts at the parent, so a scroll area is not taken for its own enclosing one.
QScrollArea *enclosingScrollArea(const QWidget *widget)
{
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p))
            return area;
    }
    return nullptr;
}

// Asks the accessibility layer, as a screen reader would. A widget with no interface and a name of
// nothing but spaces both come out as an empty string, which inspectShown() reports.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}
} // namespace

ClientWalk::ClientWalk(AppScopeRig &rig)
    : m_rig(rig)
    , m_stalls(std::make_unique<StallMeter>())
{
    // The list exists before the handler is installed, and step() relies on it from then until the
    // destructor, without a null check.
    const QMutexLocker locker(&g_warningsLock);
    g_warnings = new QStringList;
    g_previousHandler = qInstallMessageHandler(collectWarnings);
    // The simulator answers on this thread; its time stands for the server's, not the client's.
    m_rig.sim.setHandlingHook([this](const std::function<void()> &handle) {
        const StallMeter::Unmetered serverWork(m_stalls.get());
        handle();
    });
}

ClientWalk::~ClientWalk()
{
    // The window goes first, while the rig's scope it was built over is still there. The hook is
    // taken out next because it captures this object, and the rig outlives it.
    m_app.reset();
    m_rig.sim.setHandlingHook({});
    // The old handler is back before the list is deleted. A message already on its way into
    // collectWarnings() on another thread then waits for the lock and finds a null list.
    qInstallMessageHandler(g_previousHandler);
    const QMutexLocker locker(&g_warningsLock);
    delete g_warnings;
    g_warnings = nullptr;
}

void ClientWalk::stopStallMeter()
{
    // Leaves no meter until the next step() makes a new one; letTheLoopPass() has a path of its
    // own for that time.
    m_stalls.reset();
}

QStringList ClientWalk::deadControls() const
{
    // walk() clears the problems and the step figures but not this list, so it covers all walks
    // made with this object.
    return m_dead;
}

// Runs one action and files all it brought to light under the step's name. A failing body does not
// end the walk: the failure becomes a problem line and the next step runs from whatever screen is
// left. `expectedLog` holds parts of log lines that are no trouble in this step.
void ClientWalk::step(const QString &name, const StepBody &body, const QStringList &expectedLog)
{
    {
        const QMutexLocker locker(&g_warningsLock);
        g_warnings->clear();
    }
    // Marks where this step's log begins. With 120 lines before the body and 123 after it,
    // mid(120) below yields the 3 new ones.
    m_logSeen = m_rig.log.lines().size();
    if (!m_stalls)
        m_stalls = std::make_unique<StallMeter>();
    // Restarted just before the body, so that the worst stall recorded below belongs to this step
    // and not to the inspection after the last one.
    m_stalls->restart();
    QElapsedTimer clock;
    clock.start();
    const QString failure = body();
    QCoreApplication::processEvents(); // a stall that ends the step still counts
    // The figures are taken before the log is searched and the widgets are inspected, so that this
    // work is not in the step's time.
    m_steps.append({name, clock.elapsed(), m_stalls->worstMs(), m_stalls->worstCpuMs()});
    if (!failure.isEmpty())
        m_problems.append(name + QStringLiteral(": ") + failure);

    const QStringList lines = m_rig.log.lines().mid(m_logSeen);
    for (const QString &line : lines) {
        const QString lower = line.toLower();
        // The trouble words are lower case and are looked for in the lowered line, inside longer
        // words too: "fail" finds "Failed to open". The expected texts are compared with the line
        // as it was written, so their case counts.
        const bool trouble = std::any_of(kTroubleWords.cbegin(), kTroubleWords.cend(),
                                         [&lower](const QString &w) { return lower.contains(w); });
        const bool expected = std::any_of(expectedLog.cbegin(), expectedLog.cend(),
                                          [&line](const QString &e) { return line.contains(e); });
        if (trouble && !expected)
            m_problems.append(name + QStringLiteral(": client log: ") + line);
    }
    {
        // The lock is held for this block only. A Qt warning raised during inspectShown() comes
        // back through collectWarnings() on this same thread, which would wait for ever on a lock
        // still held here.
        const QMutexLocker locker(&g_warningsLock);
        for (const QString &warning : std::as_const(*g_warnings))
            m_problems.append(name + QStringLiteral(": Qt warning: ") + warning);
    }
    inspectShown(name);
}

// Looks over the enabled controls now on show in each visible window. Those without an accessible
// name become problems; buttons nobody listens to go to the list of dead controls, which walk()
// does not return. Besides step(), the page helpers call it while a page is open, since that page
// is gone again by the end of the step.
void ClientWalk::inspectShown(const QString &stepName)
{
    // Going through all the widgets is the test's work, and the meter must not count it as the
    // client's.
    const StallMeter::Unmetered rigWork(m_stalls.get());
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        const QList<QWidget *> widgets = top->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!shownWidget(w) || !w->isEnabled())
                continue;
            auto *button = qobject_cast<QAbstractButton *>(w);
            // Only widgets the Tab key stops at need a name, besides buttons. Qt::StrongFocus
            // includes the Tab bit and passes, Qt::ClickFocus does not. A widget with a focus
            // proxy is passed over, because the focus goes to the proxy.
            const bool tabStop = (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
            if (!button && !tabStop)
                continue;
            if (accessibleName(w).isEmpty()) {
                const QString line =
                    stepName + QStringLiteral(": no accessible name: ") + pathOf(w);
                // The line carries the step's name, so a control is reported once for a step even
                // if it is inspected twice there, and again for each other step that shows it.
                if (!m_problems.contains(line))
                    m_problems.append(line);
            }
            if (button && !answered(button)) {
                const QString line = stepName + QStringLiteral(": ") + pathOf(w);
                if (!m_dead.contains(line))
                    m_dead.append(line);
            }
        }
    }
}

// Returns a widget by object or class name from the visible windows, or null. The first match that
// has a size wins at once, and the window itself is tried before its children, since
// findChildren() does not return it.
QWidget *ClientWalk::find(const QString &objectName) const
{
    const StallMeter::Unmetered rigWork(m_stalls.get());
    QWidget *scrolledAway = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (isLiveShown(top, objectName))
            return top;
        const QList<QWidget *> widgets = top->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (isLiveShown(w, objectName))
                return w;
            // Second choice: a visible match inside a scroll area that failed the test above
            // because its size is empty. It is returned only when no window has a match with a
            // size, and press() scrolls to it before giving it the focus.
            if (!scrolledAway && w->isVisible() && enclosingScrollArea(w) &&
                (w->objectName() == objectName ||
                 QLatin1String(w->metaObject()->className()) == objectName))
                scrolledAway = w;
        }
    }
    return scrolledAway;
}

// Turns a wait into the result the actions pass along: empty when the condition came true in time,
// otherwise a text naming what was missing. That lets callers chain actions by checking isEmpty()
// after each.
QString ClientWalk::waitFor(const std::function<bool()> &condition, const QString &what, int ms)
{
    return waitTurning(condition, ms) ? QString() : QStringLiteral("timed out waiting for ") + what;
}

// Focuses the control and presses Space, as a keyboard user does.
QString ClientWalk::press(const QString &objectName)
{
    // A QPointer, because the event loop turns during the waits below and may delete the widget;
    // it then reads as null.
    QPointer<QWidget> w;
    // What was found may go while its window is activated (a closing dialog, a page replaced):
    // then look again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A disabled control is waited for like a missing one, so a button that is enabled only
        // after some work needs no wait of its own in the caller.
        const QString missing = waitFor(
            [&] {
                w = find(objectName);
                return w && w->isEnabled();
            },
            objectName);
        if (!missing.isEmpty())
            return missing;
        // A dialog just opened or closed hands the activation over on its own time; the offscreen
        // platform reports a new dialog active before the application moves there.
        w->activateWindow();
        if (QApplication::activeWindow() != w->window())
            QApplication::setActiveWindow(w->window());
        const bool active = waitTurning(
            [&] {
                const QWindow *handle = w ? w->window()->windowHandle() : nullptr;
                // The wait also ends when the widget has gone, so that the next attempt starts at
                // once and does not sit out the 2 s.
                return !w || (handle && handle->isActive());
            },
            2000);
        if (!w)
            continue;
        if (!active)
            return objectName + QStringLiteral("'s window does not become active");
        // A row that only holds its control: the keyboard user lands on the control inside.
        if (!(w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            // Takes the first visible descendant the Tab key would stop at. If there is none, `w`
            // stays the row itself.
            const QList<QWidget *> inside = w->findChildren<QWidget *>();
            for (QWidget *child : inside) {
                if ((child->focusPolicy() & Qt::TabFocus) && child->isVisible()) {
                    w = child;
                    break;
                }
            }
        }
        if (QScrollArea *area = enclosingScrollArea(w))
            area->ensureWidgetVisible(w);
        // The Tab reason makes Qt treat this as keyboard focus, which matches the key press that
        // follows.
        w->setFocus(Qt::TabFocusReason);
        // Only a button must hold the focus itself, because Space on an unfocused button would
        // prove nothing about keyboard use. Other widgets may have passed the focus on, which the
        // choice of target below allows for.
        if (qobject_cast<QAbstractButton *>(w.data()) && !w->hasFocus())
            return objectName +
                   QStringLiteral(" does not take the keyboard focus (policy %1, focus on %2)")
                       .arg(int(w->focusPolicy()))
                       .arg(QApplication::focusWidget() ? pathOf(QApplication::focusWidget())
                                                        : QStringLiteral("nothing"));
        // The key goes where the focus went: a row's focus proxy when it has one.
        QWidget *focused = QApplication::focusWidget();
        // The focused widget gets the key only if it is `w` or lies inside it; with the focus
        // anywhere else the key goes to `w`.
        key(focused && (focused == w || w->isAncestorOf(focused)) ? focused : w.data(),
            Qt::Key_Space);
        return {};
    }
    return objectName + QStringLiteral(" keeps going away before it can be pressed");
}

// Waits for the field, focuses it and types the text one character at a time. The focus stays in
// the field, which signInWithPassword() uses to send Return afterwards.
QString ClientWalk::typeInto(const QString &objectName, const QString &text)
{
    QWidget *w = nullptr;
    const QString missing = waitFor([&] { return (w = find(objectName)) != nullptr; }, objectName);
    if (!missing.isEmpty())
        return missing;
    w->setFocus(Qt::TabFocusReason);
    // Only a QLineEdit is emptied first; in any other widget the text is added to what is already
    // there.
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->clear();
    // A key a turn, as from a person typing, so that each key's work is measured on its own.
    for (const QChar c : text) {
        letTheLoopPass();
        QTest::keyClicks(w, QString(c));
    }
    return {};
}

void ClientWalk::letTheLoopPass()
{
    // A person's next key comes long after the loop has gone round; sent straight from here it
    // would land in the same pass as what the last key set going, and the meter would take the
    // two for one stall.
    if (!m_stalls) {
        // Without a meter there are no ticks to wait for, so one round of pending events has to
        // do.
        QCoreApplication::processEvents();
        return;
    }
    // One new tick shows that the loop has gone round: seen at 40, the wait ends as soon as the
    // count is no longer 40. After 1 s without a tick it goes on regardless, so a stuck meter
    // cannot hang the walk.
    const quint64 seen = m_stalls->ticks();
    (void)waitTurning([&] { return m_stalls->ticks() != seen; }, 1000);
}

// Sends a press and a release with a pass of the loop before each. The target may be deleted in
// either pass, so it is held by a QPointer and checked again; a null target makes the call do
// nothing.
void ClientWalk::key(QWidget *target, Qt::Key pressed)
{
    const QPointer<QWidget> held(target);
    letTheLoopPass();
    if (!held)
        return;
    QTest::keyPress(held, pressed);
    letTheLoopPass();
    // Let go where the key went, unless the press took that away.
    if (held)
        QTest::keyRelease(held, pressed);
}

// Sends Escape to the focused widget, or to the main window when nothing has the focus. The result
// is empty in every case: whether something closed is for the caller to wait for.
QString ClientWalk::escape()
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = m_app.get();
    key(target, Qt::Key_Escape);
    return {};
}

// Chooses a tab through its navigation item with the keyboard and waits until the main screen
// reports that tab. Choosing the tab already shown is fine, since the condition then holds from
// the start.
QString ClientWalk::openTab(int index)
{
    auto *main = m_app->findChild<MainScreen *>();
    if (!main)
        return QStringLiteral("no main screen");
    NavigationItem *item = main->navigation()->item(index);
    item->setFocus(Qt::TabFocusReason);
    key(item, Qt::Key_Space);
    return waitFor([main, index] { return main->selectedTab() == index; },
                   QStringLiteral("tab %1").arg(index));
}

// Opens a page by its button, checks it shows, and leaves it by `closeButton` or Escape.
QString ClientWalk::openAndLeave(const QString &button, const QString &pageName,
                                 const QString &closeButton)
{
    QString problem = press(button);
    if (problem.isEmpty())
        problem = waitFor([&] { return find(pageName) != nullptr; }, pageName);
    if (!problem.isEmpty())
        return problem;
    // Lets the requests made by opening the page finish, so that the inspection sees the page with
    // its answers and not only its first state.
    m_rig.drain(5ms);
    inspectShown(pageName);
    // Either way of leaving is followed by the same wait, because escape() reports no failure of
    // its own and press() only says that the key was sent.
    problem = closeButton.isEmpty() ? escape() : press(closeButton);
    if (problem.isEmpty())
        problem = waitFor([&] { return find(pageName) == nullptr; },
                          pageName + QStringLiteral(" to close"));
    return problem;
}

// Opens the page a row or button pushes, looks at it, and goes back with Escape.
QString ClientWalk::openPageAndBack(const QString &button)
{
    // The button is looked up before press() does the same, because its page stack must be known
    // before the page is pushed.
    QWidget *w = nullptr;
    QString problem = waitFor([&] { return (w = find(button)) != nullptr; }, button);
    if (!problem.isEmpty())
        return problem;
    QPointer<Navigator> navigator = Navigator::of(w);
    if (!navigator)
        return button + QStringLiteral(" is on no page stack");
    // Pages are told apart by the depth of the stack, so no page name is needed: from depth 0 the
    // press has to lead to 1 or more, and Escape has to lead back to exactly 0.
    const int depth = navigator->depth();
    problem = press(button);
    // The stack itself may be deleted while the loop turns. The QPointer is then null, the
    // condition stays false and the step reports a timeout.
    if (problem.isEmpty())
        problem = waitFor([&] { return navigator && navigator->depth() > depth; },
                          QStringLiteral("the page of ") + button);
    if (!problem.isEmpty())
        return problem;
    m_rig.drain(5ms);
    turnFor(30);
    inspectShown(button);
    key(navigator->currentPage(), Qt::Key_Escape);
    return waitFor([&] { return navigator && navigator->depth() == depth; },
                   QStringLiteral("the page of ") + button + QStringLiteral(" to close"));
}

// Opens a dialog or sheet by its button, looks at it, and closes it with Escape.
QString ClientWalk::openDialogAndClose(const QString &button, const QString &content)
{
    QString problem = press(button);
    if (problem.isEmpty())
        problem = waitFor([&] { return find(content) != nullptr; }, content);
    if (!problem.isEmpty())
        return problem;
    m_rig.drain(5ms);
    turnFor(30);
    inspectShown(content);
    return closeWithEscape(content);
}

// Escape on the focused control inside `content` until it is gone.
QString ClientWalk::closeWithEscape(const QString &content)
{
    // At most three Escapes, each followed by up to 1 s for the content to go. The wait after the
    // loop gives the verdict, so content that outlasts all three is reported as not closing.
    for (int i = 0; i < 3 && find(content); ++i) {
        QWidget *shown = find(content);
        QWidget *target = QApplication::focusWidget();
        // The focus may still be in the window behind the dialog, where Escape would close the
        // wrong thing, so the key then goes to the content itself.
        if (!target || target->window() != shown->window())
            target = shown;
        key(target, Qt::Key_Escape);
        // A sheet that stays gets another Escape, sent to whatever has the focus by then.
        (void)waitTurning([&] { return find(content) == nullptr; }, 1000);
    }
    return waitFor([&] { return find(content) == nullptr; }, content + QStringLiteral(" to close"));
}

QString ClientWalk::waitForChange(const std::function<bool()> &changed, const QString &what)
{
    // A look or a language reaches the widgets over several turns. A person acts once the window
    // shows it, as on a page once it has opened, not while half of it shows the old one.
    return waitFor(
        [&changed] {
            // All three have to hold in the same check: the setting has changed, the restyling is
            // over and so is the retranslation.
            return changed() && !ThemeRestyler::isShowing() && !StagedRetranslation::isUnderWay();
        },
        what);
}

// Picks `choice` in the choice sheet `row` opens.
QString ClientWalk::pick(const QString &row, const QString &choice)
{
    // press() waits for its target, so the second press also waits for the sheet to open. The
    // sheet counts as closed once the choice can no longer be found.
    QString problem = press(row);
    if (problem.isEmpty())
        problem = press(choice);
    if (problem.isEmpty())
        problem = waitFor([&] { return find(choice) == nullptr; },
                          choice + QStringLiteral("'s sheet to close"));
    return problem;
}

// Goes through the routes tab, which has to be open already, and ends on its first segment, where
// it began. A failure returns at once and may leave a sheet or page open for the steps that
// follow.
QString ClientWalk::routesPages()
{
    QString problem = openDialogAndClose(QStringLiteral("exit_filter_button"),
                                         QStringLiteral("exit_filter_controls"));
    if (!problem.isEmpty())
        return problem;
    // The country picker opens from the filter's home-country row.
    problem = press(QStringLiteral("exit_filter_button"));
    if (problem.isEmpty())
        problem = openDialogAndClose(QStringLiteral("exit_filter_home_row"),
                                     QStringLiteral("country_picker_list"));
    // Closing the country picker leaves the filter open beneath it, so the filter needs an Escape
    // of its own.
    if (problem.isEmpty())
        problem = closeWithEscape(QStringLiteral("exit_filter_controls"));
    if (problem.isEmpty())
        problem = press(QStringLiteral("routes_segments_1"));
    if (problem.isEmpty())
        problem = waitFor([&] { return find(QStringLiteral("policies_view")) != nullptr; },
                          QStringLiteral("the policies view"));
    // Looked for without waiting: when the card is not there at this moment, its page is skipped
    // and nothing is reported.
    if (problem.isEmpty() && find(QStringLiteral("platform_list_card")))
        problem = openPageAndBack(QStringLiteral("platform_list_card"));
    if (!problem.isEmpty())
        return problem;
    // A list of the user's own, when the account has one, with its rule editor.
    if (find(QStringLiteral("user_list_card"))) {
        QWidget *card = find(QStringLiteral("user_list_card"));
        QPointer<Navigator> navigator = Navigator::of(card);
        // Taken before the card is pressed, as the depth to come back to. The rule editor is
        // opened and closed in between and has to be gone before Escape is sent to the page.
        const int depth = navigator ? navigator->depth() : 0;
        problem = press(QStringLiteral("user_list_card"));
        if (problem.isEmpty())
            problem =
                waitFor([&] { return find(QStringLiteral("policy_rules_screen")) != nullptr; },
                        QStringLiteral("the list's rules"));
        if (problem.isEmpty())
            problem = openDialogAndClose(QStringLiteral("policy_rules_add"),
                                         QStringLiteral("rule_editor"));
        if (!problem.isEmpty())
            return problem;
        if (navigator)
            key(navigator->currentPage(), Qt::Key_Escape);
        problem = waitFor([&] { return navigator && navigator->depth() == depth; },
                          QStringLiteral("the list's rules to close"));
    }
    if (problem.isEmpty())
        problem = press(QStringLiteral("routes_segments_0"));
    return problem;
}

QString ClientWalk::securityPages()
{
    QString problem = press(QStringLiteral("settings_app_lock"));
    if (problem.isEmpty())
        problem =
            waitFor([&] { return find(QStringLiteral("security-settings-screen")) != nullptr; },
                    QStringLiteral("the security settings"));
    // The switch opens a page, which is left again with Escape without anything being entered
    // there.
    if (problem.isEmpty())
        problem = openPageAndBack(QStringLiteral("security-app-lock-switch"));
    if (!problem.isEmpty())
        return problem;
    // The nested page is closed by now, so the next Escape sent to the stack's current page is
    // meant for the security settings.
    QWidget *page = find(QStringLiteral("security-settings-screen"));
    QPointer<Navigator> navigator = Navigator::of(page);
    if (navigator)
        key(navigator->currentPage(), Qt::Key_Escape);
    return waitFor([&] { return find(QStringLiteral("security-settings-screen")) == nullptr; },
                   QStringLiteral("the security settings to close"));
}

// Files a ticket through the form, then opens it from the list of tickets. A failure on the way
// returns before the pages are closed.
QString ClientWalk::supportTicketThread()
{
    QString problem = press(QStringLiteral("account_support"));
    if (problem.isEmpty())
        problem = typeInto(QStringLiteral("support_description"),
                           QStringLiteral("The tunnel drops every few minutes on my home Wi-Fi."));
    if (problem.isEmpty())
        problem = press(QStringLiteral("support_submit"));
    // Pressing this button is also the wait for the ticket to be filed, since press() waits until
    // the dialog shows it.
    if (problem.isEmpty())
        problem = press(QStringLiteral("dialog_close"));
    // The form closes itself once the user has read that the ticket was filed.
    if (problem.isEmpty())
        problem = waitFor([&] { return find(QStringLiteral("support_screen")) == nullptr; },
                          QStringLiteral("the support form to close"));
    if (problem.isEmpty())
        problem = press(QStringLiteral("account_tickets"));
    if (problem.isEmpty())
        problem = waitFor([&] { return find(QStringLiteral("ticket_row")) != nullptr; },
                          QStringLiteral("the new ticket in the list"));
    if (problem.isEmpty())
        problem = press(QStringLiteral("ticket_row"));
    if (problem.isEmpty())
        problem = waitFor([&] { return find(QStringLiteral("TicketThreadScreen")) != nullptr; },
                          QStringLiteral("the ticket thread"));
    if (!problem.isEmpty())
        return problem;
    m_rig.drain(5ms);
    inspectShown(QStringLiteral("ticket thread"));
    auto *main = m_app->findChild<MainScreen *>();
    Navigator *navigator = main ? Navigator::of(main) : nullptr;
    // The thread lies over the ticket list, so from depth 2 two Escapes lead to 0 and the loop
    // ends early. The third is a spare, and the bound keeps a page that ignores Escape from
    // holding the walk here.
    for (int i = 0; i < 3 && navigator && navigator->depth() > 0; ++i)
        key(navigator->currentPage(), Qt::Key_Escape);
    return waitFor([&] { return navigator && navigator->depth() == 0; },
                   QStringLiteral("the support pages to close"));
}

QString ClientWalk::signInWithPassword()
{
    QString problem = typeInto(QStringLiteral("login-email"), m_email);
    if (problem.isEmpty())
        problem = typeInto(QStringLiteral("login-password"), AppScopeRig::password());
    if (!problem.isEmpty())
        return problem;
    // Return goes to the focused field, which is the password field typeInto() has just filled, so
    // the form is sent without its button.
    key(QApplication::focusWidget(), Qt::Key_Return);
    return waitFor([this] { return m_app->gate()->screen() == AuthGateScreen::main; },
                   QStringLiteral("the main screen"));
}

// Signs in with a code read straight from the simulator. The address must already have an account
// there, which the first step of walk() makes.
QString ClientWalk::signInWithCode()
{
    QString problem = press(QStringLiteral("login-with-code"));
    if (problem.isEmpty())
        problem = typeInto(QStringLiteral("login-code-email"), m_email);
    if (problem.isEmpty())
        problem = press(QStringLiteral("login-code-send"));
    if (problem.isEmpty())
        problem = waitFor([this] { return !m_rig.sim.lastLoginCode(m_email).isEmpty(); },
                          QStringLiteral("the e-mailed code"));
    // The code is read only once the wait above has seen one. Each walk uses a fresh address, so a
    // code sent during an earlier walk cannot be picked up here.
    if (problem.isEmpty())
        problem = typeInto(QStringLiteral("login-code-code"), m_rig.sim.lastLoginCode(m_email));
    if (problem.isEmpty())
        problem = press(QStringLiteral("login-code-submit"));
    if (problem.isEmpty())
        problem = waitFor([this] { return m_app->gate()->screen() == AuthGateScreen::main; },
                          QStringLiteral("the main screen"));
    return problem;
}

// Leads one new account from sign-in through the client's pages to its deletion and returns the
// problems found; an empty list means none. It ends at the sign-in screen with nothing of the
// account stored, which is what the next call needs to start in the same window.
QStringList ClientWalk::walk()
{
    m_problems.clear();
    m_steps.clear();
    ++m_round;
    // A new address for each round, because the simulator outlives the walk: round 2 signs in as
    // walker2 and does not meet the account of the round before.
    m_email = QStringLiteral("walker%1@example.test").arg(m_round);
    AppScope &scope = m_rig.scope();
    TunnelProvider &tunnel = scope.tunnel();

    // The first walk builds and shows the window: that is the client's start-up, which has a
    // benchmark of its own, so its figure stands apart from the later walks' return to sign-in.
    const QString start =
        m_app ? QStringLiteral("start") : QStringLiteral("start-up: the window built and shown");
    // The lambdas capture by reference, which is sound here because step() runs its body before it
    // returns.
    step(start, [&] {
        {
            // The server's work (it hashes the password), not the client's.
            const StallMeter::Unmetered serverWork(m_stalls.get());
            m_rig.accountId = m_rig.sim.addEmailAccount(m_email, AppScopeRig::password());
        }
        // Later walks keep the window of the first and only wait for its sign-in screen.
        if (!m_app) {
            m_app = std::make_unique<TavrinApp>(scope);
            m_app->resize(1280, 800);
            m_app->show();
            const QWindow *handle = m_app->windowHandle();
            // Widgets have a visible region only once the window is exposed, and the inspection at
            // the end of the step depends on that.
            if (!waitTurning([handle] { return handle && handle->isExposed(); }, 5000))
                return QStringLiteral("the window did not show");
        }
        return waitFor([this] { return m_app->gate()->screen() == AuthGateScreen::signIn; },
                       QStringLiteral("the sign-in screen"));
    });
    step(QStringLiteral("sign-in QR page"), [&] {
        return openAndLeave(QStringLiteral("login-qr"), QStringLiteral("QrLoginDisplayScreen"));
    });
    step(QStringLiteral("password sign-in"), [&] { return signInWithPassword(); });
    // A step of its own, so that the time until the configuration arrives is not counted into the
    // sign-in. The connect step further down needs the configuration.
    step(QStringLiteral("configuration"), [&] {
        return waitFor([&] { return tunnel.activeConfig().has_value(); },
                       QStringLiteral("a configuration"));
    });
    step(QStringLiteral("link a device"), [&] {
        return openAndLeave(QStringLiteral("connect_link_device"),
                            QStringLiteral("QrLinkDeviceScreen"));
    });
    // This log line contains a trouble word for some machines' scanners and is named as expected,
    // so a computer without a camera does not fail the walk.
    step(QStringLiteral("QR scanner"),
         [&] {
             return openAndLeave(QStringLiteral("connect_scan_qr"), QStringLiteral("qr_scanner"));
         },
         {QStringLiteral("[qr_scanner] no camera")});
    step(QStringLiteral("setup assistant"), [&] {
        return openAndLeave(QStringLiteral("connect_setup_assistant"),
                            QStringLiteral("setup_wizard"), QStringLiteral("wizard_close"));
    });
    // The statistics page is opened from the invitation page, so it is left first and the
    // invitation after it.
    step(QStringLiteral("invitation page and its statistics"), [&] {
        QString problem = press(QStringLiteral("invite_chip"));
        if (problem.isEmpty())
            problem = waitFor([&] { return find(QStringLiteral("referral_content")) != nullptr; },
                              QStringLiteral("the invitation"));
        if (problem.isEmpty()) {
            inspectShown(QStringLiteral("invitation page"));
            problem = openAndLeave(QStringLiteral("referral_stats"),
                                   QStringLiteral("referral_stats_screen"));
        }
        if (problem.isEmpty())
            problem = escape();
        if (problem.isEmpty())
            problem = waitFor([&] { return find(QStringLiteral("referral_screen")) == nullptr; },
                              QStringLiteral("the invitation page to close"));
        return problem;
    });
    // The chip leads to the routes tab, so the next step goes back to the connect tab, where the
    // power button is.
    step(QStringLiteral("location chip"), [&] {
        const QString problem = press(QStringLiteral("location_chip"));
        if (!problem.isEmpty())
            return problem;
        auto *main = m_app->findChild<MainScreen *>();
        return waitFor([main] { return main && main->selectedTab() == MainScreen::routesTab; },
                       QStringLiteral("the routes tab"));
    });
    // The chip has moved the window to another tab, and press() finds only what is shown, so the
    // power button needs this step first.
    step(QStringLiteral("back to connect"), [&] { return openTab(MainScreen::connectTab); });
    step(QStringLiteral("connect"), [&] {
        const QString problem = press(QStringLiteral("power_button"));
        if (!problem.isEmpty())
            return problem;
        return waitFor([&] { return tunnel.state() == TunnelState::connected; },
                       QStringLiteral("the tunnel to connect"));
    });
    step(QStringLiteral("routes tab"), [&] { return openTab(MainScreen::routesTab); });
    step(QStringLiteral("filter, country picker, policies, a list and its rule editor"),
         [&] { return routesPages(); });
    step(QStringLiteral("account tab"), [&] { return openTab(MainScreen::accountTab); });
    for (const char *row :
         {"account_subscription", "account_referral", "account_referral_stats", "account_devices",
          "account_sessions", "account_login_methods", "account_link_device", "account_tickets"}) {
        const QString name = QString::fromLatin1(row);
        step(QStringLiteral("account page ") + name, [&] { return openPageAndBack(name); });
    }
    step(QStringLiteral("support form, ticket and its thread"),
         [&] { return supportTicketThread(); });
    // Only the press is checked here. What the sync logs later falls into whichever step is
    // running by then.
    step(QStringLiteral("sync now"), [&] { return press(QStringLiteral("account_sync")); }, {});
    step(QStringLiteral("settings tab"), [&] { return openTab(MainScreen::settingsTab); });
    step(QStringLiteral("security settings and PIN set-up"), [&] { return securityPages(); });
    for (const char *row : {"settings_logs", "settings_speed_test", "settings_usage"}) {
        const QString name = QString::fromLatin1(row);
        step(QStringLiteral("settings page ") + name, [&] { return openPageAndBack(name); });
    }
    step(QStringLiteral("licences"), [&] {
        return openDialogAndClose(QStringLiteral("settings_licenses"),
                                  QStringLiteral("licenses_list"));
    });
    // Each picker is used once and put back, so the rest of the walk runs on the defaults.
    step(QStringLiteral("DNS and fingerprint pickers"), [&] {
        QString problem = pick(QStringLiteral("settings_dns"), QStringLiteral("dns_preset_quad9"));
        // Waits for the tunnel holder to take the value, not just for the sheet to close, so a
        // choice that is shown but not applied is noticed.
        if (problem.isEmpty())
            problem = waitFor([&] { return tunnel.dnsUpstream() == u"9.9.9.9:53"; },
                              QStringLiteral("the Quad9 resolver"));
        if (problem.isEmpty())
            problem = pick(QStringLiteral("settings_dns"), QStringLiteral("dns_preset_cloudflare"));
        if (problem.isEmpty())
            problem = pick(QStringLiteral("settings_fingerprint"),
                           QStringLiteral("fingerprint_chrome_120"));
        if (problem.isEmpty())
            problem =
                pick(QStringLiteral("settings_fingerprint"), QStringLiteral("fingerprint_auto"));
        return problem;
    });
    step(QStringLiteral("guided tour from the settings"), [&] {
        QString problem = press(QStringLiteral("settings_replay_tour"));
        if (problem.isEmpty())
            problem = press(QStringLiteral("tour_skip"));
        if (problem.isEmpty())
            problem = waitFor([&] { return find(QStringLiteral("tour_view")) == nullptr; },
                              QStringLiteral("the tour to end"));
        // The steps after this one need the settings rows, so the walk goes back to that tab
        // wherever the tour ended.
        if (problem.isEmpty())
            problem = openTab(MainScreen::settingsTab);
        return problem;
    });
    // The layout direction stands for the language here: Persian is written from right to left, so
    // the window's direction shows that the change has reached it.
    step(QStringLiteral("Persian"), [&] {
        const QString problem =
            pick(QStringLiteral("settings_language"), QStringLiteral("language_fa"));
        if (!problem.isEmpty())
            return problem;
        return waitForChange([this] { return m_app->layoutDirection() == Qt::RightToLeft; },
                             QStringLiteral("a right-to-left window"));
    });
    step(QStringLiteral("dark theme"), [&] {
        const QString problem =
            pick(QStringLiteral("settings_theme"), QStringLiteral("theme_dark"));
        if (!problem.isEmpty())
            return problem;
        return waitForChange([&] { return scope.theme().mode() == ThemeMode::dark; },
                             QStringLiteral("the dark theme"));
    });
    // Opens the other three tabs under the new language and look, so that each is inspected in
    // that state too. The settings tab was on show when both were changed.
    for (const int tab : {MainScreen::accountTab, MainScreen::routesTab, MainScreen::connectTab}) {
        step(QStringLiteral("tab %1 in Persian, dark").arg(tab), [&] { return openTab(tab); });
    }
    // The loop above ended on the connect tab, so the settings tab has to be opened again before
    // its rows can be pressed.
    step(QStringLiteral("English"), [&] {
        QString problem = openTab(MainScreen::settingsTab);
        if (problem.isEmpty())
            problem = pick(QStringLiteral("settings_language"), QStringLiteral("language_en"));
        if (!problem.isEmpty())
            return problem;
        return waitForChange([this] { return m_app->layoutDirection() == Qt::LeftToRight; },
                             QStringLiteral("a left-to-right window"));
    });
    step(QStringLiteral("light theme"), [&] {
        const QString problem =
            pick(QStringLiteral("settings_theme"), QStringLiteral("theme_light"));
        if (!problem.isEmpty())
            return problem;
        return waitForChange([&] { return scope.theme().mode() == ThemeMode::light; },
                             QStringLiteral("the light theme"));
    });
    step(QStringLiteral("back to connect"), [&] { return openTab(MainScreen::connectTab); });
    // The same button as for connecting; the state waited for is what tells the two apart. It
    // comes before the sign-out, so the account is left with no tunnel running.
    step(QStringLiteral("disconnect"), [&] {
        const QString problem = press(QStringLiteral("power_button"));
        if (!problem.isEmpty())
            return problem;
        return waitFor([&] { return tunnel.state() == TunnelState::disconnected; },
                       QStringLiteral("the tunnel to disconnect"));
    });
    // Signing out ends the session but not the account, which the next step signs in to again by
    // code.
    step(QStringLiteral("sign out"), [&] {
        QString problem = openTab(MainScreen::accountTab);
        if (problem.isEmpty())
            problem = press(QStringLiteral("account_sign_out"));
        if (problem.isEmpty())
            problem = press(QStringLiteral("dialog_confirm"));
        if (!problem.isEmpty())
            return problem;
        return waitFor([this] { return m_app->gate()->screen() == AuthGateScreen::signIn; },
                       QStringLiteral("the sign-in screen"));
    });
    step(QStringLiteral("e-mailed code sign-in"), [&] { return signInWithCode(); });
    // Needs the session the code sign-in has just made. The sign-in screen coming back is the sign
    // that the deletion went through on the client.
    step(QStringLiteral("delete the account"), [&] {
        QString problem = openTab(MainScreen::accountTab);
        if (problem.isEmpty())
            problem = press(QStringLiteral("account_delete"));
        if (problem.isEmpty())
            problem = press(QStringLiteral("account_delete_confirm"));
        if (!problem.isEmpty())
            return problem;
        return waitFor([this] { return m_app->gate()->screen() == AuthGateScreen::signIn; },
                       QStringLiteral("the sign-in screen"));
    });
    step(QStringLiteral("nothing of the account left"), [&] {
        // Requests still under way could write to the stores after the screen has changed, so they
        // are let finish before the stores are searched.
        m_rig.drain();
        const QStringList left = accountTraces(m_rig.prefs, m_rig.secrets);
        return left.isEmpty() ? QString()
                              : QStringLiteral("left in the stores: ") + left.join(u',');
    });
    return m_problems;
}
