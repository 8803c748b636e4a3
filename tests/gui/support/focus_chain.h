#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QWidget;

// One Tab stop as a keyboard and screen-reader user meets it.
struct FocusStop
{
    QString objectName;
    QString accessibleName;
    friend bool operator==(const FocusStop &, const FocusStop &) = default;
};
Q_DECLARE_METATYPE(FocusStop)

// The Tab order of a screen, read from its window's focus chain: from the widget that has the
// first focus, every QWidget::nextInFocusChain() that Tab stops at (a Tab focus policy, visible,
// enabled, no focus proxy) and that lies inside `scope`, once round the chain. A stop's name is
// the one its accessibility interface gives a screen reader.
//     window.show(); ...
//     const QString problem = FocusChain::differences(FocusChain::shownFirstFocus(window),
//                                                      screen, expectedStops);
//     QVERIFY2(problem.isEmpty(), qPrintable(problem));
class FocusChain final
{
public:
    // Activates `window` and answers the widget that took the focus (null when none did).
    static QWidget *shownFirstFocus(QWidget &window);
    // The stops from `first` on, `first` included when it is a stop.
    static QList<FocusStop> stops(QWidget *first, const QWidget *scope);
    // The same stops by objectName.
    static QStringList stopNames(QWidget *first, const QWidget *scope);
    // "" when the stops from `first` are `expected`, in order, and each has an accessible name;
    // else what differs, one line each, with the whole order seen.
    static QString differences(QWidget *first, const QWidget *scope,
                               const QList<FocusStop> &expected);
};
