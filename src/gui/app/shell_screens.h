#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppScope;
class QWidget;

// The screens the shell shows that other areas build, as factories, so that each plugs in
// without the shell depending on it. An empty factory gives the shell's own plain stand-in.
// A tab is built inside `parent`, where it stays: under the application's style sheet a widget
// tree given a new parent is styled all over again.
struct ShellScreens
{
    // The first tab of the main screen; `openRoutes` switches to the routes tab on its
    // locations segment.
    std::function<QWidget *(AppScope &scope, std::function<void()> openRoutes, QWidget *parent)>
        connect;
    // The routes tab, opened on `segment` (0 locations, 1 policies).
    std::function<QWidget *(AppScope &scope, int segment, QWidget *parent)> routes;
    // The PIN lock screen. It reads the lock holder itself: when the secure store could not be
    // read (`LockProvider::storeUnreadable`) it shows a short error, a way to read again
    // (`LockProvider::load`) and "Forgot PIN" (sign out), instead of the keypad's normal use.
    std::function<QWidget *(AppScope &scope)> pinLock;
    // The page showing a sign-in QR code for another device to approve; empty: not offered.
    std::function<QWidget *(AppScope &scope)> qrLoginDisplay;
    // The camera scanner over `from` for a device hand-off code: the scanned text, or none when
    // the user left it. Empty: not offered.
    std::function<QCoro::Task<std::optional<QString>>(AppScope &scope, QWidget *from)> scanHandoff;
    // The third tab of the main screen: the account and its pages.
    std::function<QWidget *(AppScope &scope, QWidget *parent)> account;
    // The settings tab; `replayTour` brings the main screen to the tab the guided tour starts
    // on and completes when it is shown.
    std::function<QWidget *(AppScope &scope, std::function<QCoro::Task<void>()> replayTour,
                            QWidget *parent)>
        settings;
    // The product's small logo tile at the head of the main screen's navigation rail.
    std::function<QWidget *()> logoMark;
    // Started once, on the turn after the first screen that offers these pages is built: work
    // off the main thread that spares their first opening a stall (loading their modules).
    std::function<void()> warmUp;

    // The screens of this build: every factory that exists so far.
    static ShellScreens standard();
};
