#pragma once

#include "app/auth_gate.h"
#include "app/shell_screens.h"
#include "widgets/navigator.h"

#include <QMainWindow>
#include <QPointer>

class AppScope;
class AppearanceFrame;
class SnackBarHost;

// The application shell: the one window, titled with the product's name, that shows the
// first-screen gate in the chosen theme (around the brand's accent) and language, with the
// window's page stack and its transient-message host.
class TavrinApp final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TavrinApp(AppScope &scope, ShellScreens screens = ShellScreens::standard(),
                       QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TavrinApp)

    AppearanceFrame *frame() const { return m_frame; }
    Navigator *navigator() const { return m_navigator; }
    AuthGate *gate() const { return m_gate; }
    SnackBarHost *snackBars() const { return m_snackBars; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppScope &m_scope;
    ShellScreens m_screens;
    AppearanceFrame *m_frame = nullptr;
    SnackBarHost *m_snackBars = nullptr;
    QPointer<Navigator> m_navigator;
    QPointer<AuthGate> m_gate;
};
