#include "app/host_event_bridge.h"
#include "app/tavrin_app.h"
#include "app/title_bar_channel.h"
#include "appearance/theme_provider.h"
#include "platform/host_channel.h"
#include "system/startup_sequence.h"
#include "system/system_event_service.h"
#include "util/async.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    HostEventBridge hostEvents(
        HostChannel::named(QString::fromLatin1(SystemEventService::channelName)));
    TitleBarChannel titleBar(
        HostChannel::named(QString::fromLatin1(ThemeProvider::windowChannelName)));

    std::unique_ptr<TavrinApp> shell;
    startDetached(StartupSequence::run([&shell] {
                      shell = std::make_unique<TavrinApp>();
                      shell->show();
                  }),
                  QStringLiteral("start-up"));
    return app.exec();
}
