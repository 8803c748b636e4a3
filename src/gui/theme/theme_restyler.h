#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QElapsedTimer;
class QTimer;
class QWidget;

// Switches the application between its light and dark look without restyling every widget at
// once. The application's one style sheet holds both looks, each rule scoped to widgets whose
// "themeLook" property names it; a switch restyles the widgets shown first, then those hidden at
// the time (a tab not selected, a page under another) a few at a time on later turns; one shown
// again before its turn takes the current look before it is drawn. A new sheet for a look (a new
// accent) restyles everything, as Qt does for any new application style sheet.
class ThemeRestyler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeRestyler)

public:
    // The sheet of `look` ("light" or "dark"), kept for later switches; nothing is restyled.
    static void prepare(const QString &look, const QString &sheet);
    // The sheet of `look`, made by `sheet` only when showDue() gives the application its sheet,
    // so that it joins beside the look shown; a prepare() of the look first drops it.
    static void prepareLater(const QString &look, std::function<QString()> sheet);
    // Makes `look` with its `sheet` the one shown.
    static void show(const QString &look, const QString &sheet);
    // The same, restyling what is shown a few milliseconds a turn over the next turns of the
    // event loop, from the windows down (for a window covered meanwhile); `done` runs once all
    // of it is restyled, or at once when a new sheet restyles everything now. A later switch
    // runs the `done` of one still under way first.
    static void showInSteps(const QString &look, const QString &sheet, std::function<void()> done);
    // Keeps `look` with its `sheet` to be shown by showDue(); nothing is restyled now.
    static void showLater(const QString &look, const QString &sheet);
    // Shows the look kept by showLater(), unless another was shown since.
    static void showDue();
    static QString current();
    // Whether a switch over several turns is still restyling what is shown: until it ends, part
    // of the window still shows the old look.
    static bool isShowing();
    // Whether `widget` was last styled in the current look.
    static bool isCurrent(const QWidget *widget);
    // Each selector of `sheet` limited to widgets whose "themeLook" property is `look`.
    static QString scoped(const QString &sheet, const QString &look);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeRestyler() = default;
    static ThemeRestyler &instance();
    static void restyle(QWidget *widget);
    static void restyleShown(QWidget *widget);
    // Makes `look` current; whether that restyled everything already (a new sheet, or no
    // application), so that nothing is left to restyle.
    static bool takeSheet(const QString &look);
    void restyleStep();
    void scheduleStep();
    void restyleHidden(const QElapsedTimer &clock);

    // A look's sheet as given, and as it stands in the application's sheet.
    struct Look
    {
        QString sheet;
        QString scoped;
        std::function<QString()> later;
    };

    QString m_current;
    QString m_due;
    Look m_light;
    Look m_dark;
    bool m_filtering = false;
    // The widgets still to visit in a restyle over several turns, the next last.
    QList<QPointer<QWidget>> m_queue;
    // Hidden subtrees to restyle once everything shown is, the next first; and the widgets
    // still to visit in the one under way, the next last.
    QList<QPointer<QWidget>> m_hidden;
    QList<QPointer<QWidget>> m_hiddenWalk;
    std::function<void()> m_done;
    bool m_stepDue = false;
    QPointer<QTimer> m_stepTimer;
};
