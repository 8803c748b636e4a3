// The account holder's subscription, locations, policy preference and account operations.
#include "account/account_provider.h"

#include "account/account_keys.h"
#include "account/account_state_error.h"
#include "controlplane/account_service.h"
#include "native/core_console.h"
#include "native/tavrin_bridge.h"
#include "platform/preference_store.h"
#include "util/async.h"

namespace {
// Shared by requireSignedIn() and resendVerification(), so both report the same code with status
// 401.
ApiException notAuthenticated()
{
    return ApiException(QStringLiteral("not_authenticated"), 401);
}
} // namespace

// Throws instead of returning null. The coroutines below call it only for that check and then copy
// m_service themselves, because a plain reference would not keep the service alive across a
// co_await.
AccountService &AccountProvider::requireService() const
{
    if (!m_service)
        throw AccountStateError(QStringLiteral("server_url_missing"));
    return *m_service;
}

// For operations that must report being signed out as an error. Readers such as listDevices() test
// signedIn() themselves and answer with an empty value instead.
void AccountProvider::requireSignedIn() const
{
    if (!signedIn())
        throw notAuthenticated();
}

// The fallback getUsage() returns when its request yields nothing. It echoes the requested period
// so the caller can still tell which period the answer is for.
UsageReport AccountProvider::emptyUsageReport(const QString &period)
{
    UsageReport report;
    report.period = period;
    report.totalBytes = 0;
    // With -1 the fallback stays distinct from a real report whose remaining quota is exactly 0.
    report.quotaRemaining = -1;
    report.plan = QString();
    report.series.clear();
    return report;
}

// ---------------------------------------------------------------- subscription

QCoro::Task<std::optional<SubscriptionInfo>> AccountProvider::getSubscription()
{
    // The lambda owns a share of the service, so replacing or dropping m_service while the request
    // is suspended does not destroy the object the request runs on. The other token requests here
    // follow the same pattern.
    std::shared_ptr<AccountService> service = m_service;
    auto fetch = [service](QString token) {
        return service->getSubscription(std::move(token));
    };
    auto attempt = quietlyWithAccessToken(fetch);
    // Two levels of optional: the outer one is empty when the quiet attempt gave no result, the
    // inner one when the service answered that there is no subscription. value_or folds both into
    // nullopt, so the caller cannot tell them apart.
    std::optional<std::optional<SubscriptionInfo>> subscription = co_await std::move(attempt);
    co_return subscription.value_or(std::nullopt);
}

// ---------------------------------------------------------------- locations

QCoro::Task<QList<LocationCountry>> AccountProvider::ensureLocations(bool force)
{
    // The cache is checked before the sign-in state, so a held tree is returned without any
    // request. A held but empty list counts as cached too; only force gets past it.
    if (!force && m_locations) {
        // A copy: g++ 12 moves a member named in co_return out of the object.
        QList<LocationCountry> cached = *m_locations;
        co_return cached;
    }
    // The empty list is not put in m_locations, so the first call after signing in still fetches.
    if (!signedIn())
        co_return QList<LocationCountry>();
    // Callers that arrive during a fetch share it through this object, forced ones included. It is
    // looked up anew on each call because forgetLocations() swaps in another one.
    SingleFlight<QList<LocationCountry>> *flight = m_locationsInFlight.get();
    auto operation = [this] {
        return fetchLocations();
    };
    auto shared = flight->run(operation);
    QList<LocationCountry> tree = co_await std::move(shared);
    co_return tree;
}

// Fetches the public list and then the account's own list, and joins them with the own entries in
// front. The public list is required and its failure reaches the caller; the own list is optional.
QCoro::Task<QList<LocationCountry>> AccountProvider::fetchLocations()
{
    std::shared_ptr<AccountService> service = m_service;
    // Taken before the first co_await, so the check at the end can tell whether beginSession() or
    // _clearSessionLocal() ran in between; both raise the counter.
    const quint64 epoch = m_sessionEpoch;
    // Becomes null if the provider is destroyed while a request is suspended. It has to be tested
    // after a co_await before members are used again.
    QPointer<AccountProvider> self(this);
    auto publicList = [service](QString token) {
        return service->getLocations(std::move(token));
    };
    auto ownList = [service](QString token) {
        return service->getMyLocations(std::move(token));
    };
    auto publicRequest = withAccessToken(publicList);
    // A throw here leaves m_locations as it was, so an earlier tree stays usable.
    const QList<LocationCountry> publicTree = co_await std::move(publicRequest);
    QList<LocationCountry> tree;
    if (self) {
        // Losing the own list costs only those entries: with 2 own and 40 public countries, a
        // failure here still yields the 40.
        try {
            auto ownRequest = withAccessToken(ownList);
            tree = co_await std::move(ownRequest);
        } catch (...) {
            tree.clear();
        }
    }
    // Own entries come first, which matters to lookupLocationPathByHost(): it stops at the first
    // match, so a host present in both lists resolves to the own entry.
    tree.append(publicTree);
    // A wipe meanwhile forgot the tree: this answer belongs to the session that is gone.
    if (self && epoch == m_sessionEpoch) {
        // Stored before notify(), so a listener that reads the tree from the notification already
        // gets the new one.
        m_locations = tree;
        notify();
    }
    // The waiting caller gets the tree even when the epoch check kept it out of the cache.
    co_return tree;
}

// Called at the end of _clearSessionLocal(). Dropping the cache alone would not be enough: the
// next ensureLocations() could join a fetch begun for the previous session and receive that
// account's own locations.
void AccountProvider::forgetLocations()
{
    m_locations.reset();
    // A fetch still running finishes on its own; later callers start afresh.
    m_locationsInFlight = std::make_unique<SingleFlight<QList<LocationCountry>>>();
}

// Searches only the cached tree and never fetches, so nullopt means either that no tree is held or
// that no server has this host. The comparison is exact, including letter case.
std::optional<AccountProvider::LocationPath>
AccountProvider::lookupLocationPathByHost(const QString &host) const
{
    if (!m_locations)
        return std::nullopt;
    for (const LocationCountry &country : *m_locations) {
        for (const LocationCity &city : country.cities) {
            for (const LocationServer &server : city.servers) {
                if (server.host == host)
                    return LocationPath{city, country, server};
            }
        }
    }
    return std::nullopt;
}

// Applies the choice in memory first, then persists it. Failed preference writes are ignored: the
// choice still holds for this run but may be missing after a restart.
QCoro::Task<void> AccountProvider::setLocationSelection(LocationSelection selection)
{
    m_locationSelection = std::move(selection);
    // Automatic is stored as the absence of the key, which leaves a single representation for the
    // default.
    if (m_locationSelection.isAuto())
        (void)m_prefs.remove(AccountKeys::locationSelection());
    else
        (void)m_prefs.setString(AccountKeys::locationSelection(),
                                QString::fromStdString(m_locationSelection.toJson().dump()));
    // The held configuration stays; the next fetch is unconditional so the new selection counts.
    m_configEtag.reset();
    (void)m_prefs.remove(AccountKeys::configEtag());
    // Listeners hear of the new selection at once, while the configuration they see is still the
    // one fetched for the old selection.
    notify();
    // Detached, so the returned task completes without waiting for the new configuration, and a
    // failed refresh does not fail the selection. Without a session nothing is requested.
    if (m_session)
        startDetached(refreshConfigAfterCurrent(),
                      QStringLiteral("configuration refresh after selection"));
    // Nothing is awaited above, so this co_return is what makes the function a coroutine and
    // produces the Task.
    co_return;
}

// Saved like the location selection, with the default stored as a missing key, but without
// resetting the ETag or refreshing the configuration. _clearSessionLocal() does not touch this
// preference.
QCoro::Task<void> AccountProvider::setAutoRoutingPref(AutoRoutingPref pref)
{
    m_autoRoutingPref = std::move(pref);
    if (m_autoRoutingPref.isDefault())
        (void)m_prefs.remove(AccountKeys::autoRoutingPref());
    else
        (void)m_prefs.setString(AccountKeys::autoRoutingPref(),
                                QString::fromStdString(m_autoRoutingPref.toJson().dump()));
    notify();
    co_return;
}

// ---------------------------------------------------------------- policy preference

QCoro::Task<std::optional<AccountProvider::Json>> AccountProvider::fetchPolicyPref()
{
    // nullopt stands for being signed out. A failed request throws instead, so the two cases stay
    // distinguishable.
    if (!signedIn())
        co_return std::nullopt;
    std::shared_ptr<AccountService> service = m_service;
    auto fetch = [service](QString token) {
        return service->getPolicy(std::move(token));
    };
    auto request = withAccessToken(fetch);
    Json document = co_await std::move(request);
    co_return document;
}

// The variant for values that are already final. It is a plain function that hands on the other
// method's task, with the arguments moved into the callback so they live as long as it does.
QCoro::Task<void> AccountProvider::savePolicyOverlay(Json overlay, QString routingMode)
{
    return savePolicyOverlayFrom(
        [overlay = std::move(overlay), routingMode = std::move(routingMode)] {
            // Returns copies and leaves the captured values intact, so the callback could be
            // called again.
            return std::pair{overlay, routingMode};
        });
}

// A read followed by a write: updatePolicy() sends the whole preference, so the stored disabled
// flag and override profile are read first and sent back unchanged beside the new overlay. Without
// the read, saving an overlay would reset both.
QCoro::Task<void>
AccountProvider::savePolicyOverlayFrom(std::function<std::pair<Json, QString>()> current)
{
    // Called only for its exception; the returned reference is not used.
    requireService();
    std::shared_ptr<AccountService> service = m_service;
    auto fetch = [service](QString token) {
        return service->getPolicy(std::move(token));
    };
    auto reading = withAccessToken(fetch);
    const Json document = co_await std::move(reading);
    QString overrideProfile;
    bool disabled = false;
    // Each field is type-checked first, because get() throws on a mismatch. Missing or mistyped
    // fields keep the defaults: {"disabled": "yes"} leaves disabled false and the profile empty.
    if (document.is_object()) {
        const auto profile = document.find("override_profile");
        if (profile != document.end() && profile->is_string())
            overrideProfile = QString::fromStdString(profile->get<std::string>());
        const auto off = document.find("disabled");
        if (off != document.end() && off->is_boolean())
            disabled = off->get<bool>();
    }
    // Asked only now, after the read has finished, so edits made while it was under way are
    // included. If the overlay was A when saving began and B when the document arrived, B is what
    // gets sent.
    const std::pair<Json, QString> next = current();
    const Json &overlay = next.first;
    // An empty routing mode becomes nullopt, so the service call can tell no mode from a named
    // one.
    const std::optional<QString> mode =
        next.second.isEmpty() ? std::nullopt : std::optional<QString>(next.second);
    // overlay is a reference into next, but capturing it by value copies the JSON, so the request
    // does not depend on that local.
    auto update = [service, disabled, overlay, overrideProfile, mode](QString token) {
        return service->updatePolicy(std::move(token), disabled, overlay, overrideProfile, mode);
    };
    // The service is written before the local core. If this throws, the core keeps its previous
    // overlay and does not run ahead of what is saved.
    auto put = withAccessToken(update);
    co_await std::move(put);
    // The core's answer does not change what was saved.
    (void)TavrinBridge::setUserPolicyOverlay(disabled, QString::fromStdString(overlay.dump()));
}

// ---------------------------------------------------------------- sign-in methods

QCoro::Task<void> AccountProvider::attachEmail(QString email, QString password)
{
    requireService();
    std::shared_ptr<AccountService> service = m_service;
    // Only the token is moved on. Email and password are passed as copies of the captured values,
    // so the lambda can be called again with another token.
    auto call = [service, email, password](QString token) {
        return service->attachEmail(std::move(token), email, password);
    };
    auto request = withAccessToken(call);
    co_await std::move(request);
    // Runs only once the service has accepted the change; a rejected attach throws above and
    // leaves the held account data alone.
    co_await refreshMe();
}

QCoro::Task<void> AccountProvider::detachEmail()
{
    requireService();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->detachEmail(std::move(token));
    };
    auto request = withAccessToken(call);
    co_await std::move(request);
    co_await refreshMe();
}

// The passphrase leaves only through the return value. This method neither stores nor logs it.
QCoro::Task<QString> AccountProvider::attachPassphrase()
{
    requireService();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->attachPassphrase(std::move(token));
    };
    auto request = withAccessToken(call);
    const QString passphrase = co_await std::move(request);
    co_await refreshMe();
    co_return passphrase;
}

QCoro::Task<void> AccountProvider::detachPassphrase()
{
    requireService();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->detachPassphrase(std::move(token));
    };
    auto request = withAccessToken(call);
    co_await std::move(request);
    co_await refreshMe();
}

// The server goes first: if it refuses, the exception skips the wipe and the user stays signed in
// with the session intact.
QCoro::Task<void> AccountProvider::deleteAccount()
{
    requireService();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->deleteAccount(std::move(token));
    };
    auto request = withAccessToken(call);
    co_await std::move(request);
    auto wipe = _clearSessionLocal();
    co_await std::move(wipe);
    // Sent after the wipe has completed, so listeners do not see a half-cleared account.
    notify();
}

// ---------------------------------------------------------------- devices and sessions

QCoro::Task<QList<TunnelDevice>> AccountProvider::listDevices()
{
    // Only being signed out gives an empty list here. Request errors are thrown, unlike in
    // listSessions().
    if (!signedIn())
        co_return QList<TunnelDevice>();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->listDevices(std::move(token));
    };
    auto request = withAccessToken(call);
    QList<TunnelDevice> devices = co_await std::move(request);
    co_return devices;
}

// The outcome is a bare bool: the caller learns that the deletion did not succeed, but not why.
QCoro::Task<bool> AccountProvider::deleteDevice(QString deviceId)
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service, deviceId](QString token) {
        return service->deleteDevice(std::move(token), deviceId);
    };
    auto attempt = quietlyWithAccessToken(call);
    const bool done = co_await std::move(attempt);
    co_return done;
}

QCoro::Task<bool> AccountProvider::revokeSession(QString sessionId)
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service, sessionId](QString token) {
        return service->revokeSession(std::move(token), sessionId);
    };
    auto attempt = quietlyWithAccessToken(call);
    const bool done = co_await std::move(attempt);
    co_return done;
}

QCoro::Task<QList<DeviceSession>> AccountProvider::listSessions()
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->listSessions(std::move(token));
    };
    auto attempt = quietlyWithAccessToken(call);
    std::optional<QList<DeviceSession>> sessions = co_await std::move(attempt);
    // A missing result turns into an empty list, so an empty answer does not prove that there are
    // no sessions.
    co_return sessions ? *sessions : QList<DeviceSession>();
}

// ---------------------------------------------------------------- usage, payments, referrals

QCoro::Task<UsageReport> AccountProvider::getUsage(QString period)
{
    std::shared_ptr<AccountService> service = m_service;
    // period is copied rather than moved, because the fallback report below needs it again.
    auto call = [service, period](QString token) {
        return service->getUsage(std::move(token), period);
    };
    auto attempt = quietlyWithAccessToken(call);
    std::optional<UsageReport> report = co_await std::move(attempt);
    co_return report ? *report : emptyUsageReport(period);
}

QCoro::Task<QList<UsageByNode>> AccountProvider::getUsageByNode(QString period)
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service, period](QString token) {
        return service->getUsageByNode(std::move(token), period);
    };
    auto attempt = quietlyWithAccessToken(call);
    std::optional<QList<UsageByNode>> nodes = co_await std::move(attempt);
    co_return nodes ? *nodes : QList<UsageByNode>();
}

QCoro::Task<QList<PaymentRecord>> AccountProvider::listPayments()
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->listPayments(std::move(token));
    };
    auto attempt = quietlyWithAccessToken(call);
    std::optional<QList<PaymentRecord>> payments = co_await std::move(attempt);
    co_return payments ? *payments : QList<PaymentRecord>();
}

QCoro::Task<std::optional<ReferralsInfo>> AccountProvider::getReferrals()
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->getReferrals(std::move(token));
    };
    auto attempt = quietlyWithAccessToken(call);
    std::optional<ReferralsInfo> info = co_await std::move(attempt);
    co_return info;
}

QCoro::Task<std::optional<TelegramLinkStatus>> AccountProvider::telegramStatus()
{
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->telegramStatus(std::move(token));
    };
    auto attempt = quietlyWithAccessToken(call);
    std::optional<TelegramLinkStatus> status = co_await std::move(attempt);
    co_return status;
}

// Takes no access token, so it also works before sign-in and needs only a configured server. Every
// failure becomes nullopt plus a console line.
QCoro::Task<std::optional<ReferralPreview>> AccountProvider::previewReferral(QString code)
{
    if (!m_service) {
        CoreConsole::print(QStringLiteral("[account] referral preview skipped: no server URL set"));
        co_return std::nullopt;
    }
    std::shared_ptr<AccountService> service = m_service;
    try {
        // code is passed without std::move because the handler below prints it.
        auto request = service->previewReferral(code);
        ReferralPreview preview = co_await std::move(request);
        co_return preview;
    } catch (...) {
        CoreConsole::print(u"[account] referral preview failed for \"" + code + u"\": " +
                           describeException(std::current_exception()));
        co_return std::nullopt;
    }
}

// Unlike previewReferral(), failures are thrown, so the caller can show why a code was turned
// down.
QCoro::Task<PromoRedemption> AccountProvider::redeemPromo(QString code)
{
    requireSignedIn();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service, code](QString token) {
        return service->redeemPromo(std::move(token), code);
    };
    auto request = withAccessToken(call);
    PromoRedemption redemption = co_await std::move(request);
    co_return redemption;
}

// There is no result value: completing without an exception is the sign of success.
QCoro::Task<void> AccountProvider::redeemReferral(QString code)
{
    requireSignedIn();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service, code](QString token) {
        return service->redeemReferral(std::move(token), code);
    };
    auto request = withAccessToken(call);
    co_await std::move(request);
}

QCoro::Task<QUrl> AccountProvider::createTelegramLink()
{
    requireSignedIn();
    std::shared_ptr<AccountService> service = m_service;
    auto call = [service](QString token) {
        return service->createTelegramLink(std::move(token));
    };
    auto request = withAccessToken(call);
    QUrl link = co_await std::move(request);
    co_return link;
}

// Needs a server but no session, since the address comes from the caller. A missing server is
// reported as not_authenticated here, not as the server_url_missing that requireService() throws.
QCoro::Task<void> AccountProvider::resendVerification(QString email)
{
    if (!m_service)
        throw notAuthenticated();
    std::shared_ptr<AccountService> service = m_service;
    auto request = service->resendVerification(std::move(email));
    co_await std::move(request);
}
