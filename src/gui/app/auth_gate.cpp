#include "app/auth_gate.h"

#include "account/client_error_reporter.h"
#include "app/account_config_binder.h"
#include "app/app_scope.h"
#include "app/main_screen.h"
#include "app/pin_lock_placeholder.h"
#include "appearance/motion_preference.h"
#include "net/user_agent_client.h"
#include "screens/onboarding/onboarding_host.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/sign_in_context.h"
#include "theme/apply_theme.h"
#include "theme/theme_fonts.h"
#include "util/async.h"
#include "widgets/dialogs.h"
#include "widgets/navigator.h"
#include "widgets/progress_indicator.h"
#include "widgets/staged_build.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget *progressScreen(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("gate_progress"));
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new ProgressIndicator(40), 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

// Holds the reporter for as long as its report runs, even when the callback is replaced.
QCoro::Task<void> sendReport(std::shared_ptr<ClientErrorReporter> reporter, QString message,
                             QString serverAddress, QString sni)
{
    co_await reporter->report(std::move(message), std::move(serverAddress), std::move(sni));
}

} // namespace

AuthGate::AuthGate(AppScope &scope, ShellScreens screens, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("auth_gate"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&m_scope.account(), &AccountProvider::changed, this, &AuthGate::refresh);
    connect(&m_scope.lock(), &LockProvider::changed, this, &AuthGate::refresh);
    refresh();
}

AuthGateFacts AuthGate::factsOf(AppScope &scope)
{
    const AccountProvider &account = scope.account();
    const LockProvider &lock = scope.lock();
    AuthGateFacts facts;
    facts.accountLoaded = account.loaded();
    facts.hasSession = account.session().has_value();
    facts.sessionFromStore = account.sessionReadFromSecureStore();
    facts.lockLoaded = lock.loaded();
    facts.lockStoreUnreadable = lock.storeUnreadable();
    facts.hasPin = lock.hasPin();
    facts.locked = lock.locked();
    return facts;
}

void AuthGate::refresh()
{
    const AuthGateFacts facts = factsOf(m_scope);
    if (facts.accountLoaded && facts.hasSession)
        installErrorReporter();
    const AuthGateScreen next = AuthGateRule::choose(facts);
    if (m_coming == next)
        return;
    dropComing();
    if (m_shown && next == m_screen)
        return;
    // The sign-in and the main screen follow a reply (a sign-in, a sign-out, the account loaded):
    // they are built on a turn of their own and shown on the next, not in the turn that handles
    // the reply. The first screen and the lock come at once: nothing may stay shown once locked.
    if (m_shown && (next == AuthGateScreen::signIn || next == AuthGateScreen::main)) {
        m_coming = next;
        const int serial = m_comingSerial;
        StagedBuild::once({[this, serial] { buildComing(serial); },
                           [this, serial] { buildComingTab(serial); },
                           [this, serial] {
                               showComing(serial);
                           }},
                          this);
        return;
    }
    showScreen(next, build(next));
}

void AuthGate::buildComing(int serial)
{
    if (serial != m_comingSerial || !m_coming)
        return;
    // Built hidden inside the gate, so it is styled once; laid out and drawn when shown.
    m_comingWidget = build(*m_coming, true);
    m_comingWidget->hide();
    m_comingMain = m_comingWidget->findChild<MainScreen *>();
}

void AuthGate::buildComingTab(int serial)
{
    if (serial != m_comingSerial || !m_coming || !m_comingMain)
        return;
    m_comingMain->buildSelectedTab();
}

void AuthGate::showComing(int serial)
{
    if (serial != m_comingSerial || !m_coming || !m_comingWidget)
        return;
    const AuthGateScreen screen = *m_coming;
    QWidget *widget = m_comingWidget;
    if (m_comingMain)
        m_comingMain->buildSelectedTab();
    m_coming.reset();
    m_comingWidget.clear();
    m_comingMain.clear();
    ++m_comingSerial;
    showScreen(screen, widget);
}

void AuthGate::dropComing()
{
    if (!m_coming)
        return;
    m_coming.reset();
    ++m_comingSerial;
    if (m_comingWidget)
        m_comingWidget->deleteLater();
    m_comingWidget.clear();
    m_comingMain.clear();
}

void AuthGate::showScreen(AuthGateScreen screen, QWidget *widget)
{
    m_shown = true;
    m_screen = screen;
    // Pages opened over the previous screen (a sign-in step, a settings page) go with it, so
    // that the lock covers everything and a finished sign-in lands on the main screen. A page
    // that shows something only once (the new account's credentials) stays until it is closed.
    if (Navigator *navigator = Navigator::of(this))
        navigator->popToRootKeepingPinned();
    // Dialogs and sheets asked for over the previous screen go too, each as if cancelled: none
    // may cover the lock or have its answer acted on behind it.
    cancelOpenDialogs(window());
    // The old screen may be inside its own event (the key press that unlocked): it goes later.
    // It keeps its parent until then: taken out of the tree, all of it would be styled anew
    // only to be deleted.
    if (m_current) {
        m_current->hide();
        layout()->removeWidget(m_current);
        retire(m_current);
    }
    m_current = widget;
    layout()->addWidget(m_current);
    m_current->show();
    // The screen's first focus (its focus proxy), also for the window's first activation.
    m_current->setFocus();
    emit screenChanged(screen);
}

void AuthGate::retire(QWidget *screen)
{
    // On the turns after the new screen shows, and the main screen a tab a turn: torn down at
    // once, it would make one long turn of its own.
    QList<QPointer<QWidget>> pieces;
    if (auto *main = screen->findChild<MainScreen *>()) {
        for (int index = 0; index < MainScreen::tabCount; ++index) {
            if (QWidget *tab = main->tabScreen(index))
                pieces.append(tab);
        }
    }
    pieces.append(screen);
    QList<StagedBuild::Stage> stages;
    for (const QPointer<QWidget> &piece : std::as_const(pieces)) {
        stages.append([piece] {
            if (piece)
                piece->deleteLater();
        });
    }
    StagedBuild::once(std::move(stages), this);
}

QWidget *AuthGate::build(AuthGateScreen screen, bool tabLater)
{
    // Every screen but the progress indicator draws text and is styled by the application's
    // sheet; the fonts load, and the sheet joins, before the first one.
    if (screen != AuthGateScreen::progress) {
        ThemeFonts::install();
        completeThemeLook();
        if (m_screens.warmUp && !m_warmedUp) {
            m_warmedUp = true;
            QTimer::singleShot(0, this, [this] { m_screens.warmUp(); });
        }
    }
    switch (screen) {
    case AuthGateScreen::progress:
        return progressScreen(this);
    case AuthGateScreen::signIn: {
        AccountProvider &account = m_scope.account();
        const RuntimeBrand &brand = m_scope.brand().brand();
        SignInContext context;
        context.account = &account;
        context.previewReferral = [&account](QString code) {
            return account.previewReferral(std::move(code));
        };
        if (m_screens.qrLoginDisplay)
            context.qrLoginDisplay = [this] {
                return m_screens.qrLoginDisplay(m_scope);
            };
        if (m_screens.scanHandoff)
            context.scanHandoff = [this](QWidget *from) {
                return m_screens.scanHandoff(m_scope, from);
            };
        context.brandName = brand.name == RuntimeBrand().name ? QString() : brand.name;
        context.logoUrl = brand.logoUrl;
        return new LoginScreen(std::move(context), this);
    }
    case AuthGateScreen::pinLock:
    case AuthGateScreen::pinLockUnread:
        if (m_screens.pinLock)
            return m_screens.pinLock(m_scope);
        return new PinLockPlaceholder(m_scope);
    case AuthGateScreen::main: {
        // Outside in, each part inside its final parent: a widget tree placed under another
        // parent is styled all over again, so the main screen is styled once, not at each wrap.
        auto *binder = new AccountConfigBinder(m_scope, nullptr, this);
        auto *host =
            new OnboardingHost(m_scope.onboarding(), nullptr, &MotionPreference::system(), binder);
        binder->setChild(host);
        host->setChild(new MainScreen(m_scope, m_screens, host->childParent(),
                                      tabLater ? MainScreen::SelectedTab::later
                                               : MainScreen::SelectedTab::now));
        return binder;
    }
    }
    return progressScreen(this);
}

void AuthGate::installErrorReporter()
{
    // A fresh reporter each time; it sends nothing once the session is gone.
    auto reporter = std::make_shared<ClientErrorReporter>(m_scope.account(),
                                                          std::make_shared<UserAgentClient>());
    m_scope.tunnel().setOnConnectError([reporter](const QString &error,
                                                  const std::optional<QString> &serverAddr,
                                                  const std::optional<QString> &sni) {
        startDetached(
            sendReport(reporter, error, serverAddr.value_or(QString()), sni.value_or(QString())),
            QStringLiteral("[client_error_reporter] report"));
    });
}
