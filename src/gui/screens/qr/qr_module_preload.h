#pragma once

// Loads the QR codec and the camera modules, with the camera's media backend, on a worker, once per
// process, so that the first code shown and the first scanner opened find them loaded: mapping and
// relocating a module and all it links takes tens of milliseconds, which on the main thread would
// hold up those pages.
class QrModulePreload final
{
public:
    QrModulePreload() = delete;

    // Starts the loading; later calls do nothing. Returns at once.
    static void start();
    // Waits for the loading started, if any, to end: the camera's backend is not set up from two
    // threads at once.
    static void wait();
};
