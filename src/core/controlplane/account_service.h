#pragma once

#include "account/device_identity.h"
#include "controlplane/auth_exception.h"
#include "controlplane/config_event_stream.h"
#include "controlplane/records/client_config_blob.h"
#include "controlplane/records/config_selection.h"
#include "controlplane/records/device_session.h"
#include "controlplane/records/location_country.h"
#include "controlplane/records/me_response.h"
#include "controlplane/records/passphrase_signup_result.h"
#include "controlplane/records/payment_record.h"
#include "controlplane/records/promo_redemption.h"
#include "controlplane/records/qr_login_poll.h"
#include "controlplane/records/qr_login_start.h"
#include "controlplane/records/referral_preview.h"
#include "controlplane/records/referrals_info.h"
#include "controlplane/records/session.h"
#include "controlplane/records/subscription_info.h"
#include "controlplane/records/telegram_link_status.h"
#include "controlplane/records/tunnel_device.h"
#include "controlplane/records/usage_by_node.h"
#include "controlplane/records/usage_report.h"
#include "controlplane/records/web_handoff.h"
#include "net/http_client.h"
#include "util/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class FailoverHttpClient;

// The stateless client of the control plane's JSON API: one operation per endpoint. Failures
// reach the caller as HttpClientError (no answer), AuthException or ApiException (an answer
// that says no) or RecordFormatError (an answer that cannot be decoded).
//
// Every operation builds its request before its first suspension and keeps what it needs
// itself, so the service may be destroyed while requests are in flight.
class AccountService final
{
public:
    using Json = nlohmann::ordered_json;

    // The label a sign-in request gives the device.
    static QString deviceLabel();

    // Over the platform's HTTP client wrapped by the user-agent client.
    AccountService(QString baseUrl, QStringList fronts, const Clock &clock = Clock::system());
    // Over `inner`, which stands for the user-agent client.
    AccountService(QString baseUrl, QStringList fronts, std::shared_ptr<HttpClient> inner,
                   const Clock &clock = Clock::system());
    Q_DISABLE_COPY_MOVE(AccountService)

    QString baseUrl() const { return m_baseUrl; }
    std::shared_ptr<HttpClient> client() const { return _client; }

    // The inner client itself when no front is usable, else a failover client over it.
    static std::shared_ptr<HttpClient> _buildClient(std::shared_ptr<HttpClient> inner,
                                                    const QString &baseUrl,
                                                    const QStringList &fronts);

    // Sign-in. The members of the device identity are merged into the request body.
    QCoro::Task<Session> refresh(QString refreshToken);
    QCoro::Task<QString> challenge();
    QCoro::Task<PassphraseSignupResult> passphraseSignup(DeviceIdentity identity, QString language,
                                                         QString referralCode);
    QCoro::Task<Session> passphraseLogin(QString accountNumber, DeviceIdentity identity,
                                         QString language, QString passphrase);
    QCoro::Task<Session> registerAccount(DeviceIdentity identity, QString email, QString language,
                                         QString password, QString referralCode);
    QCoro::Task<Session> oauthGoogle(DeviceIdentity identity, QString idToken, QString language,
                                     QString referralCode);
    QCoro::Task<Session> login(DeviceIdentity identity, QString email, QString language,
                               QString password);
    QCoro::Task<void> requestLoginCode(QString email);
    QCoro::Task<Session> loginWithCode(QString code, DeviceIdentity identity, QString email);
    QCoro::Task<Session> exchangeHandoff(DeviceIdentity identity, QString token);
    QCoro::Task<WebHandoff> createWebHandoff(QString accessToken, QString returnTo);
    QCoro::Task<QrLoginStart> qrStart(DeviceIdentity identity);
    QCoro::Task<QrLoginPoll> qrPoll(QString nonce);
    QCoro::Task<void> qrApprove(QString accessToken, QString deviceLabel, QString nonce);
    // Never fails.
    QCoro::Task<void> logout(QString refreshToken);
    QCoro::Task<void> resendVerification(QString email);

    // The account, its configuration and its policy.
    QCoro::Task<MeResponse> getMe(QString accessToken);
    QCoro::Task<void> deleteAccount(QString accessToken);
    QCoro::Task<ClientConfigBlob> getConfig(QString accessToken, ConfigSelection selection,
                                            std::optional<QString> etag);
    // Not started: the caller connects and then calls start().
    std::unique_ptr<ConfigEventStream> streamConfigEvents(const QString &accessToken) const;
    QCoro::Task<QList<LocationCountry>> getLocations(QString accessToken);
    QCoro::Task<QList<LocationCountry>> getMyLocations(QString accessToken);
    QCoro::Task<Json> getPolicy(QString accessToken);
    QCoro::Task<void> updatePolicy(QString accessToken, bool disabled, Json overlay,
                                   QString overrideProfile, std::optional<QString> routingMode);

    // Billing, devices, sessions, sign-in methods, usage, promo, referral and Telegram.
    QCoro::Task<std::optional<SubscriptionInfo>> getSubscription(QString accessToken);
    QCoro::Task<QList<PaymentRecord>> listPayments(QString accessToken);
    QCoro::Task<QList<TunnelDevice>> listDevices(QString accessToken);
    QCoro::Task<void> deleteDevice(QString accessToken, QString deviceId);
    QCoro::Task<QList<DeviceSession>> listSessions(QString accessToken);
    QCoro::Task<void> revokeSession(QString accessToken, QString sessionId);
    QCoro::Task<void> attachEmail(QString accessToken, QString email, QString password);
    QCoro::Task<void> detachEmail(QString accessToken);
    QCoro::Task<QString> attachPassphrase(QString accessToken);
    QCoro::Task<void> detachPassphrase(QString accessToken);
    QCoro::Task<UsageReport> getUsage(QString accessToken, QString period);
    QCoro::Task<QList<UsageByNode>> getUsageByNode(QString accessToken, QString period);
    QCoro::Task<PromoRedemption> redeemPromo(QString accessToken, QString code);
    QCoro::Task<ReferralPreview> previewReferral(QString code);
    QCoro::Task<ReferralsInfo> getReferrals(QString accessToken);
    QCoro::Task<void> redeemReferral(QString accessToken, QString code);
    QCoro::Task<QUrl> createTelegramLink(QString accessToken);
    QCoro::Task<TelegramLinkStatus> telegramStatus(QString accessToken);

    // Pure helpers of the answer handling.
    static HttpHeaders _authHeaders(const QString &accessToken);
    // Raises ApiException "HTTP <status>: <body>" unless the status is 2xx.
    static void _ensureOk(int status, const QByteArray &body);
    // The string "code" of a JSON object body, else "".
    static QString _errorCode(const QByteArray &body);
    // The exception for a 403 to a sign-up.
    static AuthException _forbidden(int status, const QByteArray &body);
    // The trimmed non-blank "code" of a JSON object body, else "referral_conflict".
    static QString _errorCodeOf(const QByteArray &body);
    // The most relevant subscription of the answer, or none.
    static std::optional<SubscriptionInfo> _chooseSubscription(const Json &answer);
    // The query of a configuration fetch, "" without a selection.
    static QString configQuery(const ConfigSelection &selection);
    // A value as a form query component: a blank becomes "+".
    static QString formEncode(const QString &value);
    // A value as one path segment: "/" and "?" stay inside it.
    static QString pathSegment(const QString &value);

private:
    struct Call;

    QUrl endpoint(const QString &path) const;
    // The request of one operation, with what it needs to be sent after the service is gone.
    Call prepare(QByteArray method, const QString &path, HttpHeaders headers,
                 std::optional<Json> body) const;
    static QCoro::Task<Session> credentialSession(Call call);

    QString m_baseUrl;
    const Clock &m_clock;
    std::shared_ptr<HttpClient> _client;
};
