/*
 * Shows a window, reads its Tab order and reports how that order departs from an expected list. A
 * caller takes the starting widget from shownFirstFocus() and hands it to differences(), which
 * collects the stops through stops() and turns them into text. No state is kept between calls.
 */
#include "support/focus_chain.h"

#include "widgets/staged_build.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {
// The policy is tested by bit because Qt::StrongFocus and Qt::WheelFocus contain Qt::TabFocus.
// isVisibleTo() the window asks whether the widget or a parent below the window is hidden, not
// whether the window itself is on screen.
bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() &&
           w->isVisibleTo(w->window());
}

// The name a screen reader reads: the widget's accessible name, or what its kind derives (a
// button's text).
QString nameOf(QWidget *w)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
    return accessible ? accessible->text(QAccessible::Name) : w->accessibleName();
}

QString describe(const QList<FocusStop> &stops)
{
    QStringList parts;
    for (const FocusStop &stop : stops)
        parts.append(stop.objectName + QStringLiteral(" \"") + stop.accessibleName + u'"');
    return parts.join(QStringLiteral(" → "));
}
} // namespace

QWidget *FocusChain::shownFirstFocus(QWidget &window)
{
    // A screen built over several turns has its whole chain only once it is built.
    StagedBuild::finishAll(&window);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

QList<FocusStop> FocusChain::stops(QWidget *first, const QWidget *scope)
{
    QList<FocusStop> out;
    if (!first)
        return out;
    QWidget *w = first;
    // Qt's focus chain is a ring, so the walk ends on meeting `first` again. Widgets outside
    // `scope` are skipped without ending it, since the chain may come back into the scope later.
    do {
        if (isTabStop(w) && (!scope || w == scope || scope->isAncestorOf(w)))
            out.append({w->objectName(), nameOf(w)});
        w = w->nextInFocusChain();
    } while (w && w != first);
    return out;
}

QStringList FocusChain::stopNames(QWidget *first, const QWidget *scope)
{
    QStringList names;
    for (const FocusStop &stop : stops(first, scope))
        names.append(stop.objectName);
    return names;
}

QString FocusChain::differences(QWidget *first, const QWidget *scope,
                                const QList<FocusStop> &expected)
{
    if (!first)
        return QStringLiteral("nothing took the first focus");
    const QList<FocusStop> seen = stops(first, scope);
    QStringList problems;
    // stops() silently leaves out a `first` that Tab would not reach, so the lists could still
    // match; this check reports it.
    if (!isTabStop(first))
        problems.append(QStringLiteral("the first focus is no Tab stop: ") + first->objectName() +
                        u' ' + QString::fromLatin1(first->metaObject()->className()));
    for (const FocusStop &stop : seen) {
        if (stop.accessibleName.trimmed().isEmpty())
            problems.append(QStringLiteral("no accessible name: ") + stop.objectName);
    }
    if (seen != expected) {
        problems.append(QStringLiteral("expected: ") + describe(expected));
        problems.append(QStringLiteral("seen:     ") + describe(seen));
    }
    return problems.join(u'\n');
}
