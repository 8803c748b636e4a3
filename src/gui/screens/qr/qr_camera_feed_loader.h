#pragma once

#include <QString>

class QObject;
class QrCameraFeed;

// The camera module's exports: a feed of the host's cameras, owned by `parent`; and the loading
// of what a first feed needs (the media backend), safe on a worker.
extern "C" QrCameraFeed *tavrinCreateCameraFeed(QObject *parent);
extern "C" void tavrinWarmCameraFeed();

// Loads the camera module from the executable's folder the first time a feed is asked for, so
// that Qt Multimedia and its audio and video stack stay out of the client until a scanner opens.
class QrCameraFeedLoader final
{
public:
    QrCameraFeedLoader() = delete;

    using Factory = decltype(&tavrinCreateCameraFeed);
    // A module's factory, or why there is none.
    struct Loaded
    {
        Factory factory = nullptr;
        QString error;
    };

    // The module's file beside the executable.
    static QString modulePath();
    // Loads the module at `path` and finds its factory; the library stays loaded.
    static Loaded load(const QString &path);
    // A feed from the module beside the executable, loaded once per process; nothing when it is
    // missing or broken (logged once).
    static QrCameraFeed *create(QObject *parent);
};
