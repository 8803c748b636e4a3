#include "screens/qr/qr_module_preload.h"

#include "platform/loadable_module.h"
#include "screens/qr/qr_camera_feed_loader.h"
#include "util/async.h"

#include <QFuture>
#include <QLibrary>

#include <utility>

namespace {
// Touched on the main thread only.
bool g_started = false;
QFuture<void> g_loading;
} // namespace

void QrModulePreload::start()
{
    if (std::exchange(g_started, true))
        return;
    // The pages' own lookups, on the main thread, then find the modules in place. A module that
    // does not load is reported by those lookups, when it is needed.
    const QString camera = QrCameraFeedLoader::modulePath();
    g_loading = QtConcurrent::run(&workerPool(), [camera] {
        (void)LoadableModule::resolve(QStringLiteral("tavrin_qr_codec"), "tavrinRenderQrCode");
        QLibrary library(camera);
        if (const auto warm = reinterpret_cast<decltype(&tavrinWarmCameraFeed)>(
                library.resolve("tavrinWarmCameraFeed")))
            warm();
    });
}

void QrModulePreload::wait()
{
    g_loading.waitForFinished();
}
