/*
 * Loads the camera module on first use and makes feeds through the factory function found in it.
 */
#include "screens/qr/qr_camera_feed_loader.h"

#include "platform/loadable_module.h"
#include "screens/qr/qr_camera_feed.h"
#include "screens/qr/qr_module_preload.h"
#include "system/client_log.h"

#include <QLibrary>

QString QrCameraFeedLoader::modulePath()
{
    return LoadableModule::pathOf(QStringLiteral("tavrin_camera"));
}

QrCameraFeedLoader::Loaded QrCameraFeedLoader::load(const QString &path)
{
    // Never unloaded: the feeds it makes and the types they register live in it.
    QLibrary library(path);
    if (!library.load())
        return {nullptr, library.errorString()};
    // The lookup is by plain name, which works because the module exports the function as extern
    // "C".
    const auto factory = reinterpret_cast<Factory>(library.resolve("tavrinCreateCameraFeed"));
    if (!factory)
        return {nullptr, library.errorString()};
    return {factory, {}};
}

QrCameraFeed *QrCameraFeedLoader::create(QObject *parent)
{
    QrModulePreload::wait();
    // Initialised once per process, failure included: after a failed load later calls return null
    // without another attempt or log entry.
    static const Loaded loaded = [] {
        Loaded result = load(modulePath());
        if (!result.factory)
            clientLog(QStringLiteral("[qr_scanner] no camera: the camera module did not load: ") +
                      result.error);
        return result;
    }();
    return loaded.factory ? loaded.factory(parent) : nullptr;
}
