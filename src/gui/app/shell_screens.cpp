#include "app/shell_screens.h"

#include "account/perform_sign_out.h"
#include "app/app_scope.h"
#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "screens/lock/pin_lock_screen.h"
#include "screens/qr/qr_login_display_screen.h"
#include "screens/qr/qr_scanner_screen.h"
#include "tunnel/tunnel_provider.h"
#include "widgets/navigator.h"

namespace {
// A free function: a capturing coroutine lambda would meet the g++ 12 fault.
QCoro::Task<std::optional<QString>> scanHandoffCode(AppScope &, QWidget *from)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return std::nullopt;
    auto scanning = navigator->push(new QrScannerScreen(QrScanMode::handoff));
    const QVariant scanned = co_await std::move(scanning);
    if (!scanned.isValid())
        co_return std::nullopt;
    co_return scanned.toString();
}
} // namespace

ShellScreens ShellScreens::standard()
{
    ShellScreens screens;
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
    return screens;
}
