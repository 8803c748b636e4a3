#pragma once

#include "appearance/theme_mode.h"
#include "platform/host_brightness.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

class HostBrightnessReader;
class HostChannel;
class PreferenceStore;

struct ThemeTimings
{
    // How often the host's light/dark setting is read again.
    std::chrono::milliseconds hostPoll = std::chrono::seconds(4);
};

// The state holder of the theme: the user's mode (stored under "theme_mode") and the host's
// light/dark setting for applications, read at creation and then every 4 s. It keeps the native
// title bar dark or light to match through the window channel.
class ThemeProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeProvider)

public:
    static constexpr char windowChannelName[] = "com.tavrin/window";
    static constexpr char modeKey[] = "theme_mode";

    // Starts reading the stored mode and watching the host, waiting for neither.
    ThemeProvider(PreferenceStore &preferences, HostBrightnessReader &host,
                  HostChannel &windowChannel, ThemeTimings timings = {}, QObject *parent = nullptr);
    // Stops the watcher.
    ~ThemeProvider() override;

    ThemeMode mode() const { return m_mode; }
    HostBrightness platformBrightness() const { return m_platformBrightness; }
    // The mode when light or dark; for system the host's brightness, and system (undecided)
    // while that is not known.
    ThemeMode effectiveMode() const;
    // The stored mode has been read (or a setter ran first).
    bool loaded() const { return m_loaded; }

    // Shows the mode at once, then stores it ("light", "dark", or no key for system); a failed
    // write reaches the caller.
    QCoro::Task<void> setMode(ThemeMode mode);

    static QString modeName(ThemeMode mode);

signals:
    void changed();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> watchHost();
    QCoro::Task<void> readHost();
    void syncWindowTitleBar();

    PreferenceStore &m_preferences;
    HostBrightnessReader &m_host;
    HostChannel &m_windowChannel;
    ThemeTimings m_timings;
    QTimer m_watch;
    ThemeMode m_mode = ThemeMode::system;
    HostBrightness m_platformBrightness = HostBrightness::none;
    bool m_loaded = false;
    bool m_modeSetBeforeLoad = false;
    bool m_reading = false;
};
