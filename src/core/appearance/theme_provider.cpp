#include "appearance/theme_provider.h"

#include "platform/host_brightness_reader.h"
#include "platform/host_channel.h"
#include "platform/preference_store.h"
#include "util/async.h"

#include <QCoroTimer>
#include <QPointer>

ThemeProvider::ThemeProvider(PreferenceStore &preferences, HostBrightnessReader &host,
                             HostChannel &windowChannel, ThemeTimings timings, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_host(host)
    , m_windowChannel(windowChannel)
    , m_timings(timings)
{
    connect(&m_watch, &QTimer::timeout, this,
            [this] { startDetached(readHost(), QStringLiteral("[theme] host brightness")); });
    startDetached(load(), QStringLiteral("[theme] load"));
    startDetached(watchHost(), QStringLiteral("[theme] host watcher"));
}

ThemeProvider::~ThemeProvider()
{
    m_watch.stop();
}

QString ThemeProvider::modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode ThemeProvider::effectiveMode() const
{
    if (m_mode != ThemeMode::system)
        return m_mode;
    switch (m_platformBrightness) {
    case HostBrightness::light:
        return ThemeMode::light;
    case HostBrightness::dark:
        return ThemeMode::dark;
    case HostBrightness::none:
        break;
    }
    return ThemeMode::system;
}

QCoro::Task<void> ThemeProvider::load()
{
    QPointer<ThemeProvider> self(this);
    // The load runs after construction, as a started task does; the first frame does not wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // A mode the user chose meanwhile is newer than the stored one: it stays.
    if (!m_modeSetBeforeLoad) {
        const auto stored = m_preferences.string(QString::fromLatin1(modeKey));
        if (stored == QLatin1String("light"))
            m_mode = ThemeMode::light;
        else if (stored == QLatin1String("dark"))
            m_mode = ThemeMode::dark;
        else
            m_mode = ThemeMode::system;
    }
    m_loaded = true;
    emit changed();
    syncWindowTitleBar();
}

QCoro::Task<void> ThemeProvider::watchHost()
{
    QPointer<ThemeProvider> self(this);
    // The first read connects to the session bus and waits on its daemon; the first frame does
    // not wait for the host's brightness, so the read starts after it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    co_await readHost();
    if (!self)
        co_return;
    m_watch.start(m_timings.hostPoll);
}

QCoro::Task<void> ThemeProvider::readHost()
{
    // A read still waiting for the host when the next tick comes is not doubled.
    if (m_reading)
        co_return;
    m_reading = true;
    QPointer<ThemeProvider> self(this);
    std::optional<HostBrightness> read;
    try {
        read = co_await m_host.read();
    } catch (...) {
        // A failing host reads as unreadable.
    }
    if (!self)
        co_return;
    m_reading = false;
    if (!read)
        co_return; // unreadable: nothing changes, the title bar is not touched
    if (*read != m_platformBrightness) {
        m_platformBrightness = *read;
        emit changed();
    }
    syncWindowTitleBar();
}

void ThemeProvider::syncWindowTitleBar()
{
    const ThemeMode effective = effectiveMode();
    if (effective == ThemeMode::system)
        return;
    // Nobody waits for the host window, and whatever it answers changes nothing.
    m_windowChannel.invokeMethod(QStringLiteral("setDarkTitleBar"), effective == ThemeMode::dark);
}

QCoro::Task<void> ThemeProvider::setMode(ThemeMode mode)
{
    if (!m_loaded)
        m_modeSetBeforeLoad = true;
    m_mode = mode;
    emit changed();
    syncWindowTitleBar();
    const QString key = QString::fromLatin1(modeKey);
    if (mode == ThemeMode::system)
        m_preferences.removeOrThrow(key);
    else
        m_preferences.setValueOrThrow(key, modeName(mode));
    co_return;
}
