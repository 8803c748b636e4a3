/*
 * Decides when to ask the update service for a newer build and holds the result for display. A new
 * base URL or a return to the foreground starts an automatic check, which a recent enough last
 * check suppresses, while checkNow asks regardless of the interval. Both paths load the stored
 * preferences first and then go through _check, which lets one request run at a time and replaces
 * the held build. After waiting, _check and checkNow confirm that the holder still exists before
 * they touch its members.
 */
#include "updates/update_provider.h"

#include "account/account_provider.h"
#include "net/user_agent.h"
#include "platform/preference_store.h"
#include "util/async.h"

// Members initialise in declaration order: the clock and lifecycle are read from seams before it
// is moved, the platform and version from m_seams afterwards.
UpdateProvider::UpdateProvider(PreferenceStore &preferences, UpdateProviderSeams seams,
                               QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_clock(seams.clock ? *seams.clock : Clock::system())
    , m_lifecycle(seams.lifecycle)
    , m_seams(std::move(seams))
    , m_platform(m_seams.platform.value_or(UserAgent::platform()))
    , m_version(m_seams.version.value_or(UserAgent::version()))
{
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                &UpdateProvider::didChangeAppLifecycleState);
}

void UpdateProvider::attachAccount(const AccountProvider &account)
{
    attachBaseUrl(account.serverUrl().value_or(QString()));
}

void UpdateProvider::attachBaseUrl(const QString &serverUrl)
{
    const QString base = serverUrl.trimmed();
    // An unchanged address returns early, so attaching it again neither replaces the service nor
    // starts another check; an empty one leaves the current service in place.
    if (base.isEmpty() || (m_service && m_service->baseUrl() == base))
        return;
    m_service =
        m_seams.makeService ? m_seams.makeService(base) : std::make_unique<UpdateService>(base);
    startDetached(maybeCheck(), QStringLiteral("[update] automatic check"));
}

void UpdateProvider::_loadPrefs()
{
    if (m_prefsLoaded)
        return;
    m_prefsLoaded = true;
    m_snoozed = m_preferences.string(snoozedKey);
    // A stored time of zero or below counts as never checked.
    const qint64 last = m_preferences.integer(lastCheckKey).value_or(0);
    if (last > 0)
        m_lastCheck = QDateTime::fromMSecsSinceEpoch(last);
}

void UpdateProvider::_persistLastCheck()
{
    if (m_lastCheck && !m_preferences.setInt(lastCheckKey, m_lastCheck->toMSecsSinceEpoch()))
        logDetachedFailure(QStringLiteral("[update] saving the time of the last check"),
                           QStringLiteral("the preference store refused the write"));
}

QCoro::Task<void> UpdateProvider::maybeCheck()
{
    _loadPrefs();
    const qint64 interval = m_seams.checkInterval.count();
    // With the default interval, a check 5 h 59 min ago stops here and one exactly 6 h ago goes
    // on.
    if (m_lastCheck && m_lastCheck->msecsTo(m_clock.now()) < interval)
        co_return;
    try {
        auto checking = _check();
        co_await std::move(checking);
    } catch (...) {
        // Automatic checks stay silent; the next resume tries again.
    }
}

QCoro::Task<UpdateProvider::CheckOutcome> UpdateProvider::_check()
{
    if (!m_service)
        co_return CheckOutcome::noService;
    if (m_platform == u"web" || m_platform == u"unknown" || m_checking)
        co_return CheckOutcome::skipped;
    // Set before the first suspension, so a call that arrives while the request is pending is
    // skipped.
    m_checking = true;
    // An automatic check nobody waits for can outlive the holder.
    QPointer<UpdateProvider> self(this);
    UpdateService::Answer answer;
    try {
        auto fetching = m_service->fetchLatest(m_platform);
        answer = co_await std::move(fetching);
    } catch (...) {
        if (!self)
            co_return CheckOutcome::skipped;
        // Left set, the flag would make every later check skip.
        m_checking = false;
        throw;
    }
    if (!self)
        co_return CheckOutcome::skipped;
    // Any HTTP answer counts as a check, even a refusal, and so delays the next automatic one; a
    // request that threw does not get here.
    m_lastCheck = m_clock.now();
    _persistLastCheck();
    std::optional<UpdateInfo> kept;
    // A running version of "0.0.0" is never offered a build. An answer without a build, such as a
    // refusal, leaves kept empty and so withdraws an earlier offer.
    if (m_version != u"0.0.0" && answer.latest &&
        UpdateService::isNewer(answer.latest->version, m_version))
        kept = answer.latest;
    const auto versionOf = [](const std::optional<UpdateInfo> &i) {
        return i ? std::optional<QString>(i->version) : std::nullopt;
    };
    const bool differs = versionOf(kept) != versionOf(m_info);
    m_info = kept;
    if (differs)
        emit changed();
    m_checking = false;
    co_return answer.status == 200 ? CheckOutcome::answered : CheckOutcome::refused;
}

QCoro::Task<void> UpdateProvider::checkNow()
{
    _loadPrefs();
    m_state = UpdateCheckState::checking;
    emit changed();
    // A check the user asked for reports every way it can fail, unlike the automatic ones: no
    // address to ask, a refusal by the endpoint, or no answer at all.
    QPointer<UpdateProvider> self(this);
    bool failed = false;
    try {
        auto checking = _check();
        const CheckOutcome outcome = co_await std::move(checking);
        failed = outcome == CheckOutcome::noService || outcome == CheckOutcome::refused;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        m_state = UpdateCheckState::error;
    else
        m_state = m_info ? UpdateCheckState::available : UpdateCheckState::upToDate;
    emit changed();
}

std::optional<UpdateInfo> UpdateProvider::bannerInfo() const
{
    // The match is on the exact version text, so a build with another version brings the banner
    // back.
    if (m_info && m_snoozed && m_info->version == *m_snoozed)
        return std::nullopt;
    return m_info;
}

void UpdateProvider::snooze()
{
    if (!m_info)
        return;
    // Memory changes before the store, so the snooze holds for this run even when the write is
    // refused.
    m_snoozed = m_info->version;
    emit changed();
    if (!m_preferences.setString(snoozedKey, *m_snoozed))
        logDetachedFailure(QStringLiteral("[update] saving the snoozed version"),
                           QStringLiteral("the preference store refused the write"));
}

void UpdateProvider::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        startDetached(maybeCheck(), QStringLiteral("[update] automatic check"));
}
