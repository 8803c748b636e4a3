#pragma once

#include "account/refresh_report.h"
#include "account/session_file_store.h"
#include "account/sign_out_timings.h"
#include "controlplane/api_exception.h"
#include "controlplane/auth_exception.h"
#include "controlplane/records/device_session.h"
#include "controlplane/records/location_country.h"
#include "controlplane/records/me_response.h"
#include "controlplane/records/passphrase_signup_result.h"
#include "controlplane/records/payment_record.h"
#include "controlplane/records/promo_redemption.h"
#include "controlplane/records/referral_preview.h"
#include "controlplane/records/referrals_info.h"
#include "controlplane/records/session.h"
#include "controlplane/records/subscription_info.h"
#include "controlplane/records/telegram_link_status.h"
#include "controlplane/records/tunnel_device.h"
#include "controlplane/records/usage_by_node.h"
#include "controlplane/records/usage_report.h"
#include "controlplane/records/web_handoff.h"
#include "routing/auto_routing_pref.h"
#include "routing/location_selection.h"
#include "util/clock.h"
#include "util/single_flight.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class AccountService;
class ConfigEventStream;
class DeviceIdService;
class PreferenceStore;
class SecureStore;
class TunnelProvider;
struct DeviceIdentity;

// False only while the native core reports "reconnecting": a token rejected then may be the
// network's fault rather than the account's.
bool authRejectionIsGenuineForState(const QString &state);

// Every duration the account holder waits for or compares against.
struct AccountTimings
{
    // An access token closer than this to its expiry is refreshed before it is used.
    std::chrono::milliseconds refreshAhead = std::chrono::seconds(60);
    // A second token rejection at least this long after the first signs the user out.
    std::chrono::milliseconds rejectionConfirmAfter = std::chrono::seconds(90);
    // Lifetime of a stored session whose expiry is missing or unreadable.
    std::chrono::milliseconds unknownExpiryLifetime = std::chrono::seconds(900);
    // Limit of the sign-out request nobody waits for.
    std::chrono::milliseconds logoutLimit = std::chrono::seconds(4);
    // Reopen delays of the configuration event stream: the first, doubled up to the last.
    std::chrono::milliseconds streamBackoffFirst = std::chrono::seconds(1);
    std::chrono::milliseconds streamBackoffMax = std::chrono::seconds(30);
    // The limits of every sign-out's tear-down.
    SignOutTimings signOut;
};

// The account holder's seams besides the two stores. Empty members mean the real thing.
struct AccountProviderSeams
{
    using ServiceFactory = std::function<std::shared_ptr<AccountService>(
        const QString &baseUrl, const QStringList &fronts)>;

    const Clock *clock = nullptr;         // the wall clock when null
    ServiceFactory makeService;           // an AccountService over the platform client when empty
    DeviceIdService *deviceIds = nullptr; // the process-wide service when null
    TunnelProvider *tunnel = nullptr;     // the tunnel holder, for the account's effects on it
    // Removes the device-local policy data during the local wipe; the device policy keys of the
    // same preference store when empty.
    std::function<QCoro::Task<void>()> clearDevicePolicy;
    std::optional<QString> defaultServerUrl; // the build setting when absent
    std::optional<QString> sessionFilePath;  // the app-data folder's session file when absent
    AccountTimings timings;
};

// The account state holder: the session with its storage and token refresh, the server address,
// every sign-in operation, the account record and the verified account configuration with its
// cache and event stream. Everything runs on the main thread; changed() follows every change.
class AccountProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountProvider)

public:
    using Json = nlohmann::ordered_json;

    AccountProvider(QStringList serverFronts, PreferenceStore &preferences, SecureStore &secrets,
                    AccountProviderSeams seams = {}, QObject *parent = nullptr);
    ~AccountProvider() override;

    // --- state
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &serverUrl() const { return m_serverUrl; }
    bool hasServerUrl() const { return m_serverUrl && !m_serverUrl->isEmpty(); }
    // The server URL (the built-in default when never set) without one trailing "/api".
    QString webOrigin() const;
    // The control-plane client for the server URL; null while there is none.
    AccountService *service() const { return m_service.get(); }
    // The same client for a caller that awaits it: a change of server address replaces the
    // holder's client, and this keeps the one in use alive until its requests end.
    std::shared_ptr<AccountService> sharedService() const { return m_service; }
    const std::optional<Session> &session() const { return m_session; }
    // The session held is the one load() read from the secure store, not one signed in during
    // this run (held in memory only when the store cannot be written) nor an older installation's
    // copy.
    bool sessionReadFromSecureStore() const { return m_sessionReadFromSecureStore; }
    const std::optional<MeResponse> &me() const { return m_me; }
    const std::optional<SubscriptionInfo> &subscription() const { return m_subscription; }
    const std::optional<Json> &serverConfig() const { return m_serverConfig; }
    // Changes whenever the held configuration is replaced or dropped.
    quint64 serverConfigRevision() const { return m_serverConfigRevision; }
    // The number of the configuration request whose answer is cached (0 for none yet), and of
    // the latest one started.
    quint64 serverConfigRequest() const { return m_configFetchApplied; }
    quint64 configRequestsStarted() const { return m_configFetchesStarted; }
    const std::optional<QString> &configEtag() const { return m_configEtag; }
    const LocationSelection &locationSelection() const { return m_locationSelection; }
    const AutoRoutingPref &autoRoutingPref() const { return m_autoRoutingPref; }
    bool loggingIn() const { return m_loggingIn; }
    const std::optional<QString> &loginError() const { return m_loginError; }
    bool manualRefreshInFlight() const { return m_manualRefreshInFlight; }
    // A configuration fetch of this session is under way.
    bool configRefreshInFlight() const
    {
        return m_configRefreshEpoch == m_sessionEpoch && m_configRefresh->inFlight();
    }
    // A configuration refresh has ended since the configuration was last forgotten.
    bool configAttempted() const { return m_configAttempted; }
    const QStringList &serverFronts() const { return m_serverFronts; }
    const QString &defaultServerUrl() const { return m_defaultServerUrl; }
    TunnelProvider *tunnel() const { return m_tunnel; }
    const Clock &clock() const { return m_clock; }
    const AccountTimings &timings() const { return m_timings; }
    // A sign-out or deletion is wiping this account's local state: nothing may store its
    // configuration again meanwhile.
    bool tearingDown() const { return m_tearDowns > 0; }
    void beginTearDown() { ++m_tearDowns; }
    void endTearDown() { --m_tearDowns; }

    // --- collaborators set by the shell
    // Removes the device-local policy data during every local wipe (sign-out, confirmed
    // rejection, change of server). Until it is set, the wipe has no policy data to remove.
    void setClearDevicePolicy(std::function<QCoro::Task<void>()> clear)
    {
        m_clearDevicePolicy = std::move(clear);
    }

    // --- loading and the server address
    QCoro::Task<void> load();
    // Throws std::invalid_argument (and changes nothing) for an address serverUrlProblem refuses.
    QCoro::Task<void> setServerUrl(QString url);
    // Why `url` (trimmed) cannot be the server address, or nothing when it can. "" is allowed:
    // it means no server. Only absolute https addresses, and http to loopback hosts.
    static std::optional<QString> serverUrlProblem(const QString &url);

    // --- sign-in; none of them fails: each ends in loginError and false (or nothing)
    QCoro::Task<bool> login(QString email, QString language, QString password);
    QCoro::Task<bool> registerAccount(QString email, QString language, QString password,
                                      QString referralCode);
    QCoro::Task<bool> passphraseLogin(QString accountNumber, QString language, QString passphrase);
    QCoro::Task<std::optional<PassphraseSignupResult>> passphraseSignup(QString language,
                                                                        QString referralCode);
    QCoro::Task<bool> oauthGoogleLogin(QString idToken, QString language, QString referralCode);
    QCoro::Task<bool> requestLoginCode(QString email);
    QCoro::Task<bool> loginWithCode(QString code, QString email);
    QCoro::Task<bool> loginWithHandoff(QString token);
    // Takes over a session another flow obtained (the QR sign-in).
    QCoro::Task<bool> adoptSession(Session session);
    QCoro::Task<bool> approveQrLogin(QString approverDeviceLabel, QString nonce);
    // The same, telling why it failed: none on success, else a snake_case code: "not_logged_in",
    // the control plane's own code (such as "qr_nonce_used"), "server_error", "network_error"
    // or "unexpected_error".
    QCoro::Task<std::optional<QString>> approveQrLoginFailure(QString approverDeviceLabel,
                                                              QString nonce);
    QCoro::Task<WebHandoff> createWebHandoff(QString returnTo = QString());
    void clearLoginError();
    // Local sign-out first; the control plane is told afterwards, without waiting. This is only
    // the account holder's part: a whole sign-out goes through performSignOut.
    QCoro::Task<void> logout();
    // Pulls the account record; never fails.
    QCoro::Task<void> refreshMe();
    // Replaces the subscription record with the control plane's; none on failure. Never fails.
    QCoro::Task<void> refreshSubscription();

    // --- subscription, locations, policy preference and account operations. "Signed out" is no
    // control-plane client or no session; each operation answers it as its comment says.
    // None when signed out or on any failure.
    QCoro::Task<std::optional<SubscriptionInfo>> getSubscription();
    // The cached tree unless `force`; empty when signed out; one fetch for concurrent callers.
    // The account's own locations come first. A failure of the public list fails the fetch.
    QCoro::Task<QList<LocationCountry>> ensureLocations(bool force = false);
    const std::optional<QList<LocationCountry>> &locations() const { return m_locations; }
    struct LocationPath
    {
        LocationCity city;
        LocationCountry country;
        LocationServer server;
    };
    // The first server of the cached tree (in tree order) whose host is `host`.
    std::optional<LocationPath> lookupLocationPathByHost(const QString &host) const;
    QCoro::Task<void> setLocationSelection(LocationSelection selection);
    QCoro::Task<void> setAutoRoutingPref(AutoRoutingPref pref);
    // None when signed out; request failures reach the caller.
    QCoro::Task<std::optional<Json>> fetchPolicyPref();
    // Writes the overlay (and the routing mode, unless `routingMode` is "") back
    // with the document's other members unchanged, then hands it to the core. Throws
    // AccountStateError "server_url_missing" without a client; request failures reach the caller.
    QCoro::Task<void> savePolicyOverlay(Json overlay, QString routingMode = QString());
    // The same with the overlay and mode read from `current` once the document has been read,
    // right before the write goes out, so that the write carries the newest state.
    QCoro::Task<void> savePolicyOverlayFrom(std::function<std::pair<Json, QString>()> current);

    // AccountStateError "server_url_missing" without a client; failures reach the caller.
    QCoro::Task<void> attachEmail(QString email, QString password);
    QCoro::Task<void> detachEmail();
    QCoro::Task<QString> attachPassphrase();
    QCoro::Task<void> detachPassphrase();
    QCoro::Task<void> deleteAccount();
    // Empty when signed out; failures reach the caller.
    QCoro::Task<QList<TunnelDevice>> listDevices();
    // False when signed out or on any failure.
    QCoro::Task<bool> deleteDevice(QString deviceId);
    QCoro::Task<bool> revokeSession(QString sessionId);
    // Empty (or none) when signed out or on any failure; they never fail.
    QCoro::Task<QList<DeviceSession>> listSessions();
    QCoro::Task<UsageReport> getUsage(QString period);
    QCoro::Task<QList<UsageByNode>> getUsageByNode(QString period);
    QCoro::Task<QList<PaymentRecord>> listPayments();
    QCoro::Task<std::optional<ReferralsInfo>> getReferrals();
    QCoro::Task<std::optional<TelegramLinkStatus>> telegramStatus();
    // Without authentication; none without a client or on a failure (both printed).
    QCoro::Task<std::optional<ReferralPreview>> previewReferral(QString code);
    // ApiException "not_authenticated" (401) when signed out; failures reach the caller.
    QCoro::Task<PromoRedemption> redeemPromo(QString code);
    QCoro::Task<void> redeemReferral(QString code);
    QCoro::Task<QUrl> createTelegramLink();
    // Needs a client but no session.
    QCoro::Task<void> resendVerification(QString email);

    // The report the usage screen shows when nothing can be fetched.
    static UsageReport emptyUsageReport(const QString &period);

    // --- authenticated requests
    // Runs `fn(accessToken)` (which returns a QCoro::Task) with a fresh token: refreshed first
    // when it expires soon, refreshed and retried once after an ApiException of status 401.
    template<typename F>
    auto withAccessToken(F fn)
        -> QCoro::Task<typename std::invoke_result_t<F, QString>::value_type>;
    // What quietlyWithAccessToken gives for a call with a value of type T (none on failure), and
    // for a call without one (whether it succeeded).
    template<typename T>
    using QuietOutcome = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    // withAccessToken for the operations that never fail: signed out, or any failure, gives
    // an empty outcome.
    template<typename F>
    auto quietlyWithAccessToken(F fn)
        -> QCoro::Task<QuietOutcome<typename std::invoke_result_t<F, QString>::value_type>>;

    // --- the account configuration
    // One conditional fetch at a time: a caller that arrives while one runs receives its report.
    QCoro::Task<RefreshReport> refreshConfig();
    QCoro::Task<RefreshReport> forceRefreshConfig();
    QCoro::Task<RefreshReport> refreshNow();
    void startConfigStream();
    void stopConfigStream();
    bool configStreamOpen() const { return m_configStream != nullptr; }
    bool configStreamReconnectPending() const { return m_configStreamTimer.isActive(); }
    // The delay of the pending (or last) reopen, and of the next one.
    int configStreamReconnectIntervalMs() const { return m_configStreamTimer.interval(); }
    int configStreamBackoffMs() const { return m_configStreamBackoffMs; }

    // --- pure rules
    // The report of a held configuration.
    static RefreshReport _reportFor(const std::optional<Json> &config);
    // The error code of a sign-in failure that is not an AuthException; prints it to the console.
    static QString _classifyTransportError(std::exception_ptr error, const QString &operation);

signals:
    void changed();

private:
    void notify() { emit changed(); }
    std::shared_ptr<AccountService> makeService(const QString &url) const;
    void installServerUrl(const QString &url);

    // Session storage and token refresh.
    QCoro::Task<void> _storeSession(Session session);
    QCoro::Task<bool> _tryStoreSession(Session session);
    // The three secure keys, refresh token first; a null `expires` is not written.
    QCoro::Task<bool> writeSessionKeys(QString access, QString refresh, QString expires);
    // `fromSecureStore`, when given, tells whether the session came from the secure store.
    QCoro::Task<std::optional<Session>> _readStoredSession(bool *fromSecureStore = nullptr);
    QCoro::Task<Session> _refreshSession();
    QCoro::Task<Session> _refreshWithRecovery(QString refreshToken);
    QCoro::Task<Session> refreshForEpoch(quint64 epoch, QString refreshToken);
    QCoro::Task<void> _clearSessionLocal();
    QCoro::Task<bool> _authRejectionShouldLogout();
    QCoro::Task<bool> _authRejectionIsGenuine();
    void _publishControlPlaneUrls();
    QCoro::Task<void> removeSessionKeys();
    // A confirmed token rejection: the whole sign-out tear-down with the tunnel holder, or
    // logout() alone when the holder has none.
    QCoro::Task<void> signOutAfterRejection();
    // Ends a session on the server without waiting, limited in time; its failure is ignored.
    void sendLogout(std::shared_ptr<AccountService> service, const QString &refreshToken);
    // Replaces the session with one from a sign-in; earlier refreshes no longer belong to it.
    void beginSession(Session session);

    // Helpers of withAccessToken.
    QCoro::Task<QString> tokenForRequest();
    QCoro::Task<QString> tokenAfterRejection();
    void authSucceeded() { m_firstAuthRejectionAt.reset(); }

    // Sign-in.
    using SessionCall = std::function<QCoro::Task<Session>(AccountService &, DeviceIdentity)>;
    QCoro::Task<bool> signIn(QString operation, bool signup, SessionCall call);
    QCoro::Task<bool> beginSignIn();
    void failSignIn(std::exception_ptr error, const QString &operation);
    QCoro::Task<void> afterSignIn(Session session);
    QCoro::Task<DeviceIdentity> _signupIdentity();
    QCoro::Task<void> _pullMe();
    void writeMeCache();

    // Subscription, locations and account operations.
    bool signedIn() const { return m_service && m_session; }
    AccountService &requireService() const;
    void requireSignedIn() const;
    void forgetLocations();
    // Fetches the location tree without waiting, so the names of the servers are known; a failure
    // is retried by the screens that need the list.
    void prefetchLocations(bool force);
    QCoro::Task<QList<LocationCountry>> fetchLocations();

    // The configuration.
    QCoro::Task<RefreshReport> fetchConfig();
    // For a caller that knows the running fetch may be out of date (the selection changed, an
    // event announced a change, the cache was forgotten): a fetch that starts after it.
    QCoro::Task<RefreshReport> refreshConfigAfterCurrent();
    SingleFlight<RefreshReport> &configRefresh();
    QCoro::Task<void> _resetConfigCache();
    QCoro::Task<void> restoreConfigCache();
    void markConfigAttempted();
    void _setServerConfig(std::optional<Json> config);
    void _openConfigStream();
    QCoro::Task<void> openConfigStream();
    void onConfigStreamOpened();
    void onConfigStreamFailed(std::exception_ptr error);
    // A token the stream refused: refreshed and tried once more, then the rejection rule.
    QCoro::Task<void> afterConfigStreamRejected(bool retried);
    void _scheduleConfigStreamReconnect();

    PreferenceStore &m_prefs;
    SecureStore &m_secrets;
    const Clock &m_clock;
    AccountProviderSeams::ServiceFactory m_makeService;
    DeviceIdService *m_deviceIds;
    TunnelProvider *m_tunnel;
    std::function<QCoro::Task<void>()> m_clearDevicePolicy;
    AccountTimings m_timings;
    QString m_defaultServerUrl;
    QStringList m_serverFronts;
    SessionFileStore m_sessionFile;

    bool m_loaded = false;
    std::optional<QString> m_serverUrl;
    std::shared_ptr<AccountService> m_service;
    std::optional<Session> m_session;
    bool m_sessionReadFromSecureStore = false;
    // Changes whenever the session is wiped or replaced by a sign-in, never by a token refresh.
    quint64 m_sessionEpoch = 0;
    std::optional<MeResponse> m_me;
    std::optional<SubscriptionInfo> m_subscription;
    // The session the subscription record was fetched for.
    quint64 m_subscriptionEpoch = 0;
    std::optional<QList<LocationCountry>> m_locations;
    std::unique_ptr<SingleFlight<QList<LocationCountry>>> m_locationsInFlight =
        std::make_unique<SingleFlight<QList<LocationCountry>>>();
    std::optional<Json> m_serverConfig; // replaced through _setServerConfig only
    quint64 m_serverConfigRevision = 0;
    std::optional<QString> m_configEtag;
    LocationSelection m_locationSelection;
    AutoRoutingPref m_autoRoutingPref;
    bool m_loggingIn = false;
    std::optional<QString> m_loginError;

    SingleFlight<Session> m_refreshInFlight;
    std::optional<QDateTime> m_firstAuthRejectionAt;

    bool m_configAttempted = false;
    bool m_manualRefreshInFlight = false;
    int m_tearDowns = 0;
    // Configuration fetches in start order; an answer older than the last applied one is dropped.
    quint64 m_configFetchesStarted = 0;
    quint64 m_configFetchApplied = 0;
    // The fetch in flight, of the session m_configRefreshEpoch names.
    std::unique_ptr<SingleFlight<RefreshReport>> m_configRefresh =
        std::make_unique<SingleFlight<RefreshReport>>();
    quint64 m_configRefreshEpoch = 0;
    bool m_configStreamWanted = false;
    bool m_configStreamOpening = false;
    // The stream was down while wanted: changes announced meanwhile were not heard.
    bool m_configStreamMissedEvents = false;
    // The open under way follows a refresh after the stream refused the token.
    bool m_configStreamRetriedAuth = false;
    std::unique_ptr<ConfigEventStream, void (*)(ConfigEventStream *)> m_configStream;
    QTimer m_configStreamTimer;
    int m_configStreamBackoffMs;
};

template<typename F>
auto AccountProvider::quietlyWithAccessToken(F fn)
    -> QCoro::Task<QuietOutcome<typename std::invoke_result_t<F, QString>::value_type>>
{
    using T = typename std::invoke_result_t<F, QString>::value_type;
    if (!signedIn())
        co_return QuietOutcome<T>{};
    try {
        auto request = withAccessToken(std::move(fn));
        if constexpr (std::is_void_v<T>) {
            co_await std::move(request);
            co_return true;
        } else {
            T value = co_await std::move(request);
            QuietOutcome<T> outcome(std::move(value));
            co_return outcome;
        }
    } catch (...) {
        co_return QuietOutcome<T>{};
    }
}

template<typename F>
auto AccountProvider::withAccessToken(F fn)
    -> QCoro::Task<typename std::invoke_result_t<F, QString>::value_type>
{
    using T = typename std::invoke_result_t<F, QString>::value_type;
    // The request may outlive the holder (shutdown): its answer then goes to the caller only.
    QPointer<AccountProvider> self(this);
    const QString token = co_await tokenForRequest();
    bool rejected = false;
    try {
        auto first = fn(token);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(first);
            if (self)
                authSucceeded();
            co_return;
        } else {
            T value = co_await std::move(first);
            if (self)
                authSucceeded();
            co_return value;
        }
    } catch (const ApiException &error) {
        if (error.statusCode() != 401)
            throw;
        rejected = true;
    }
    Q_ASSERT(rejected);
    if (!self)
        throw AuthException(QStringLiteral("not_logged_in"), 401);
    const QString fresh = co_await tokenAfterRejection();
    auto again = fn(fresh);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(again);
        if (self)
            authSucceeded();
    } else {
        T value = co_await std::move(again);
        if (self)
            authSucceeded();
        co_return value;
    }
}
