#include "app/tavrin_app.h"

#include "app/app_scope.h"
#include "app/appearance_frame.h"
#include "app/auth_gate.h"
#include "appearance/motion_preference.h"
#include "platform/local_authenticator.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

TavrinApp::TavrinApp(AppScope &scope, ShellScreens screens, QWidget *parent)
    : QMainWindow(parent)
    , m_scope(scope)
    , m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("TavrinApp"));
    // The product's name, whatever brand the control plane serves.
    setWindowTitle(QStringLiteral("Tavrin"));
    resize(420, 760);

    BrandProvider &brand = m_scope.brand();
    // Built once: a change of look or language restyles and re-translates it in place. Each
    // part is made inside its final parent, outside in: the gate may build its first screen at
    // once, and a tree moved under another parent is styled all over again.
    m_frame = new AppearanceFrame(
        m_scope.theme(), m_scope.locale(),
        [this](QWidget *parent) -> QWidget * {
            m_navigator = new Navigator(nullptr, parent);
            m_gate = new AuthGate(m_scope, m_screens, m_navigator);
            m_navigator->setRoot(m_gate);
            return m_navigator;
        },
        &MotionPreference::system(), this);
    m_frame->setAccent(QColor::fromRgba(brand.brand().accent));
    connect(&brand, &BrandProvider::changed, this,
            [this] { m_frame->setAccent(QColor::fromRgba(m_scope.brand().brand().accent)); });
    setCentralWidget(m_frame);
    m_snackBars = new SnackBarHost(this);
}

void TavrinApp::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The host's verification prompt shows over this window.
    m_scope.authenticator().setOwnerWindow(quintptr(winId()));
}
