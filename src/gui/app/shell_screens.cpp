/*
 * Fills the set of factories through which the shell gets its screens. standard() only stores
 * callables; a screen is made when its factory is called. The connect screen's requests are also
 * tied here to the scanner, the setup assistant and the pages pushed on the navigator. Several
 * callbacks keep a reference to the AppScope, so it has to outlive the screens they serve.
 */
#include "app/shell_screens.h"

#include "account/perform_sign_out.h"
#include "app/app_scope.h"
#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "screens/account/account_screen.h"
#include "screens/account/referral_screen.h"
#include "screens/connect/connect_screen.h"
#include "screens/lock/pin_lock_screen.h"
#include "screens/onboarding/setup_wizard.h"
#include "screens/qr/qr_link_device_screen.h"
#include "screens/qr/qr_login_display_screen.h"
#include "screens/qr/qr_module_preload.h"
#include "screens/qr/qr_scan_import.h"
#include "screens/qr/qr_scanner_screen.h"
#include "screens/routes/routes_screen.h"
#include "screens/settings/app_settings_screen.h"
#include "screens/stats/stats_screen.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/logo_mark.h"
#include "widgets/navigator.h"

#include <QPointer>

namespace {
// The logo tile beside the product's name at the head of the navigation rail.
constexpr qreal kRailLogoSize = 32;

// A free function: a capturing coroutine lambda would meet the g++ 12 fault.
QCoro::Task<std::optional<QString>> scanHandoffCode(AppScope &, QWidget *from)
{
    // `from` is read only here, before the coroutine first waits.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return std::nullopt;
    auto scanning = navigator->push(new QrScannerScreen(QrScanMode::handoff));
    const QVariant scanned = co_await std::move(scanning);
    // An invalid variant means the scanner closed without a code; a valid one holding an empty
    // string still comes back as a present value.
    if (!scanned.isValid())
        co_return std::nullopt;
    co_return scanned.toString();
}

// The connect screen's actions: scanning a code, the setup assistant, linking a device and the
// invitation page.
void wireConnectActions(ConnectScreen *screen, AppScope &scope)
{
    // The screen is the context object as well as the sender, so the connections end with it.
    QObject::connect(screen, &ConnectScreen::scanQrRequested, screen, [screen, &scope] {
        startDetached(QrScanImport::run(screen, scope.account(), scope.tunnel(), scope.lock()),
                      QStringLiteral("QR scan"));
    });
    QObject::connect(screen, &ConnectScreen::setupAssistantRequested, screen, [screen, &scope] {
        startDetached(SetupWizard::show(screen, scope.tunnel(), scope.preferences()),
                      QStringLiteral("setup assistant"));
    });
    QObject::connect(screen, &ConnectScreen::linkDeviceRequested, screen, [screen, &scope] {
        // The page is created only once a navigator is found; without one the request is dropped.
        if (Navigator *navigator = Navigator::of(screen))
            startDetached(navigator->push(new QrLinkDeviceScreen(scope.account())),
                          QStringLiteral("device linking"));
    });
    QObject::connect(screen, &ConnectScreen::referralRequested, screen, [screen, &scope] {
        if (Navigator *navigator = Navigator::of(screen))
            startDetached(navigator->push(new ReferralScreen(scope)),
                          QStringLiteral("invitation page"));
    });
}
} // namespace

ShellScreens ShellScreens::standard()
{
    ShellScreens screens;
    screens.connect = [](AppScope &scope, std::function<void()> openRoutes,
                         QWidget *parent) -> QWidget * {
        auto *screen = new ConnectScreen(scope, std::move(openRoutes), parent);
        wireConnectActions(screen, scope);
        return screen;
    };
    screens.routes = [](AppScope &scope, int segment, QWidget *parent) -> QWidget * {
        // The segment given here is for a new screen; one already kept gets it from
        // MainScreen::openRoutes() through its `segment` property.
        return new RoutesScreen(scope, segment, parent);
    };
    screens.logoMark = []() -> QWidget * {
        return new LogoMark(kRailLogoSize);
    };
    screens.pinLock = [](AppScope &scope) -> QWidget * {
        // "Forgot PIN" is the sign-out that also resets the app lock.
        return new PinLockScreen(scope.lock(), [&scope] {
            return performSignOut(scope.account(), scope.tunnel(), &scope.lock());
        });
    };
    screens.qrLoginDisplay = [](AppScope &scope) -> QWidget * {
        return new QrLoginDisplayScreen(scope.account());
    };
    screens.scanHandoff = scanHandoffCode;
    screens.warmUp = &QrModulePreload::start;
    screens.account = [](AppScope &scope, QWidget *parent) -> QWidget * {
        // The statistics page goes in as a factory too: nothing is built until it is called, and
        // each call makes a new page.
        return new AccountScreen(
            scope, [&scope]() -> QWidget * { return new StatsScreen(scope.account()); }, parent);
    };
    screens.settings = [](AppScope &scope, std::function<QCoro::Task<void>()> replayTour,
                          QWidget *parent) -> QWidget * {
        // MainScreen passes selectTab(connectTab) as this task, so in the narrow layout it
        // completes after the slide.
        return new AppSettingsScreen(scope, std::move(replayTour), parent);
    };
    return screens;
}
