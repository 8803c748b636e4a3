#include "app/app_scope.h"
#include "app/gui_app_lifecycle.h"
#include "app/host_event_bridge.h"
#include "app/shell_screens.h"
#include "app/tavrin_app.h"
#include "app/title_bar_channel.h"
#include "appearance/theme_provider.h"
#include "platform/heap_tuning.h"
#include "platform/host_channel.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preference_store.h"
#include "system/client_log.h"
#include "system/startup_sequence.h"
#include "system/system_event_service.h"
#include "util/async.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    HeapTuning::apply();
    QApplication app(argc, argv);
    TitleBarChannel titleBar(
        HostChannel::named(QString::fromLatin1(ThemeProvider::windowChannelName)));

    // The preference store reads the application's folders, so it comes after the application.
    SettingsPreferenceStore preferences({}, &clientLog);
    KeychainSecureStore secrets;
    GuiAppLifecycle lifecycle;

    std::unique_ptr<AppScope> scope;
    std::unique_ptr<TavrinApp> shell;
    std::unique_ptr<HostEventBridge> hostEvents;
    const auto showWindow = [&] {
        // The holders exist for the window to read, but load only once the core is open.
        AppScopeSeams seams;
        seams.lifecycle = &lifecycle;
        seams.systemEvents = &SystemEventService::instance();
        seams.holdLoads = true;
        scope = std::make_unique<AppScope>(preferences, secrets, std::move(seams));
        shell = std::make_unique<TavrinApp>(*scope, ShellScreens::standard());
        lifecycle.watch(shell.get());
        shell->show();
    };
    const auto startShell = [&] {
        // The host's sleep and activation reach the holders from here on (connecting to the
        // system bus is no work for the first frame).
        hostEvents = std::make_unique<HostEventBridge>(
            HostChannel::named(QString::fromLatin1(SystemEventService::channelName)));
        scope->startLoads();
        // Start-up's passing allocations (style sheets, the first screens, the core's first
        // answers) leave free pages inside the heaps; give them back once the first screens
        // stand, so that the idle client does not keep them.
        QTimer::singleShot(std::chrono::seconds(5), [] { HeapTuning::releaseFreePages(); });
    };
    startDetached(StartupSequence::run(showWindow, startShell), QStringLiteral("start-up"));
    const int code = app.exec();
    shell.reset();
    scope.reset();
    hostEvents.reset();
    return code;
}
