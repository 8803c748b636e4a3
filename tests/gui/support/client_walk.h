#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct AppScopeRig;
class QAbstractButton;
class QWidget;
class StallMeter;
class TavrinApp;

// The whole client walked as a user would, in its real window over the rig's simulated control
// plane and stand-in core: sign in, every tab and the screens reachable from it, connect, a change
// of language and theme, sign out, sign in by e-mailed code, delete the account. Widgets are found
// by their objectNames and driven through the keyboard. The window is built by the first walk and
// kept, so that walking again shows what each round leaves behind.
class ClientWalk final
{
public:
    struct StepFigures
    {
        QString name;
        qint64 ms = 0;
        double stallMs = 0;
        double cpuStallMs = 0; // the stall in the main thread's own CPU time
    };

    explicit ClientWalk(AppScopeRig &rig);
    ~ClientWalk();
    Q_DISABLE_COPY_MOVE(ClientWalk)

    // One walk from the sign-in screen back to it; the problems met, one line each.
    QStringList walk();
    // Shown, enabled buttons that no one listens to, as "step: object path".
    QStringList deadControls() const;
    // Each step of the last walk with its time and its longest main-thread stall.
    const QList<StepFigures> &steps() const { return m_steps; }
    TavrinApp *app() const { return m_app.get(); }
    // Stops the 1 ms stall timer until the next walk, so an idle client can be measured.
    void stopStallMeter();

private:
    using StepBody = std::function<QString()>;
    // Runs `body` (which answers what went wrong, or ""), then checks what the step left in the
    // client log beyond `expectedLog`, Qt's warnings, the names of the shown controls and dead
    // buttons.
    void step(const QString &name, const StepBody &body, const QStringList &expectedLog = {});
    void inspectShown(const QString &stepName);

    // --- driving the window as a user would
    QWidget *find(const QString &objectName) const;
    QString press(const QString &objectName);
    QString typeInto(const QString &objectName, const QString &text);
    QString escape();
    // A key pressed and let go on `target` the way a keyboard delivers them: each on a pass of
    // the loop of its own, after what the last one set going has had its pass.
    void key(QWidget *target, Qt::Key pressed);
    void letTheLoopPass();
    QString waitFor(const std::function<bool()> &condition, const QString &what, int ms = 5000);
    QString openTab(int index);
    QString openAndLeave(const QString &button, const QString &pageName,
                         const QString &closeButton = {});

    QString openPageAndBack(const QString &button);
    QString openDialogAndClose(const QString &button, const QString &content);
    QString closeWithEscape(const QString &content);
    QString pick(const QString &row, const QString &choice);
    // Waits until `changed` holds and the window shows the new look or language in full.
    QString waitForChange(const std::function<bool()> &changed, const QString &what);
    QString routesPages();
    QString securityPages();
    QString supportTicketThread();
    QString signInWithPassword();
    QString signInWithCode();

    AppScopeRig &m_rig;
    std::unique_ptr<TavrinApp> m_app;
    std::unique_ptr<StallMeter> m_stalls;
    QString m_email;
    int m_round = 0;
    qsizetype m_logSeen = 0;
    QStringList m_problems;
    QList<StepFigures> m_steps;
    QStringList m_dead;
};
