#pragma once

#include "platform/app_lifecycle.h"
#include "updates/update_check_state.h"
#include "updates/update_info.h"
#include "updates/update_service.h"
#include "util/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountProvider;
class PreferenceStore;

// What the update holder needs besides its store; empty members mean the real thing.
struct UpdateProviderSeams
{
    const Clock *clock = nullptr;      // the wall clock when null
    AppLifecycle *lifecycle = nullptr; // no foreground checks when null
    std::function<std::unique_ptr<UpdateService>(const QString &baseUrl)> makeService;
    std::optional<QString> platform; // UserAgent::platform when absent
    std::optional<QString> version;  // UserAgent::version when absent
    std::chrono::milliseconds checkInterval = std::chrono::hours(6);
};

// The update state holder: the newest build on offer, the version the user snoozed, and the
// state of the check the user asked for. Checks by itself at most once per interval (when the
// control-plane address appears or changes, and on each return to the foreground).
class UpdateProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateProvider)

public:
    static inline const QString lastCheckKey = QStringLiteral("update_last_check_ms");
    static inline const QString snoozedKey = QStringLiteral("update_snoozed_version");

    explicit UpdateProvider(PreferenceStore &preferences, UpdateProviderSeams seams = {},
                            QObject *parent = nullptr);

    const std::optional<UpdateInfo> &info() const { return m_info; }
    UpdateCheckState checkState() const { return m_state; }
    const std::optional<QString> &snoozedVersion() const { return m_snoozed; }
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }
    bool checking() const { return m_checking; }
    // The base URL of the current service, "" while there is none.
    QString serviceBaseUrl() const { return m_service ? m_service->baseUrl() : QString(); }

    void attachAccount(const AccountProvider &account);
    // The same, from the control-plane address alone.
    void attachBaseUrl(const QString &serverUrl);
    // The automatic check: only when the interval has passed since the last one; never fails.
    QCoro::Task<void> maybeCheck();
    // The check the user asked for: moves the check state; never fails.
    QCoro::Task<void> checkNow();
    // The offered build, unless the user snoozed its version.
    std::optional<UpdateInfo> bannerInfo() const;
    void snooze();
    void didChangeAppLifecycleState(AppLifecycleState state);

    // How one check ended.
    enum class CheckOutcome
    {
        noService, // no control-plane address: nothing asked
        skipped,   // a check was running already, or the platform has no builds
        answered,  // the endpoint answered 200
        refused,   // the endpoint answered with another status
    };
    // Fails when the request fails; the offered build and the time of the last check stay.
    QCoro::Task<CheckOutcome> _check();
    void _loadPrefs();
    void _persistLastCheck();

signals:
    void changed();

private:
    PreferenceStore &m_preferences;
    const Clock &m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    UpdateProviderSeams m_seams;
    QString m_platform;
    QString m_version;

    std::unique_ptr<UpdateService> m_service;
    std::optional<UpdateInfo> m_info;
    std::optional<QString> m_snoozed;
    UpdateCheckState m_state = UpdateCheckState::idle;
    std::optional<QDateTime> m_lastCheck;
    bool m_prefsLoaded = false;
    bool m_checking = false;
};
