#pragma once

#include "app/auth_gate_rule.h"
#include "app/shell_screens.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppScope;
class MainScreen;

// The first screen: a progress indicator while the account holder (and, with a session, the
// lock holder) loads, the sign-in screen without a session, the PIN lock screen while locked,
// and otherwise the main screen inside the configuration binder. It follows both holders by
// itself; while a session exists it routes the tunnel holder's connect errors to the reporter.
class AuthGate final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthGate)

public:
    AuthGate(AppScope &scope, ShellScreens screens = ShellScreens::standard(),
             QWidget *parent = nullptr);

    AuthGateScreen screen() const { return m_screen; }
    QWidget *current() const { return m_current; }
    // The facts the rule decides on, read from the scope's holders now.
    static AuthGateFacts factsOf(AppScope &scope);

signals:
    void screenChanged(AuthGateScreen screen);

private:
    void refresh();
    // `later`: the main screen's selected tab is left for a turn of its own.
    QWidget *build(AuthGateScreen screen, bool tabLater = false);
    // Replaces the screen shown by `widget`, a `screen` built already.
    void showScreen(AuthGateScreen screen, QWidget *widget);
    // The later turns of a screen that comes after a reply: built (the main screen's selected
    // tab on a turn of its own), then shown.
    void buildComing(int serial);
    void buildComingTab(int serial);
    void showComing(int serial);
    // Deletes a screen taken out of the gate, hidden, over the next turns.
    void retire(QWidget *screen);
    // Forgets the screen on its way, if any.
    void dropComing();
    void installErrorReporter();

    AppScope &m_scope;
    ShellScreens m_screens;
    AuthGateScreen m_screen = AuthGateScreen::progress;
    QPointer<QWidget> m_current;
    bool m_shown = false;
    bool m_warmedUp = false;
    // The screen on its way (built on one later turn, shown on the next), if any.
    std::optional<AuthGateScreen> m_coming;
    QPointer<QWidget> m_comingWidget;
    QPointer<MainScreen> m_comingMain;
    // Tells a turn queued for a screen since dropped from the one still wanted.
    int m_comingSerial = 0;
};
