/*
 * Runs the account holder's sign-in, sign-up and sign-out flows and the service calls that need a
 * session. Most sign-in variants wrap their request in a lambda and hand it to signIn, which
 * raises the busy flag through beginSignIn, obtains a device identity, sends the request and lets
 * afterSignIn set up the session. A failed attempt ends in failSignIn, which leaves a short code
 * in m_loginError. The record fetches remember m_sessionEpoch before they wait and compare it
 * afterwards, so that a late answer cannot land in a later session.
 */
#include "account/account_keys.h"
#include "account/account_provider.h"
#include "account/device_id_service.h"
#include "account/perform_sign_out.h"
#include "controlplane/account_service.h"
#include "native/core_console.h"
#include "net/http_client.h"
#include "platform/preference_store.h"
#include "system/client_log.h"
#include "util/async.h"
#include "util/record_format_error.h"

QString AccountProvider::_classifyTransportError(std::exception_ptr error, const QString &operation)
{
    // The caller receives only a coarse code, so the exception's own description is printed here
    // before the detail is lost.
    CoreConsole::print(QStringLiteral("[account] ") + operation + QStringLiteral(" failed: ") +
                       describeException(error) + QStringLiteral("\n"));
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        return QStringLiteral("server_error");
    } catch (const HttpClientError &) {
        return QStringLiteral("network_error");
    } catch (const RecordFormatError &) {
        return QStringLiteral("server_error");
    } catch (...) {
        return QStringLiteral("unexpected_error");
    }
}

QCoro::Task<bool> AccountProvider::beginSignIn()
{
    // On this path m_loggingIn is not touched and the error is already set, so callers just return
    // and do not call failSignIn.
    if (!m_service) {
        m_loginError = QStringLiteral("server_url_missing");
        notify();
        co_return false;
    }
    m_loggingIn = true;
    // The previous attempt's error is cleared before listeners are told, so they never see it next
    // to a running attempt.
    m_loginError.reset();
    notify();
    co_return true;
}

void AccountProvider::failSignIn(std::exception_ptr error, const QString &operation)
{
    // An AuthException brings its own code, which is passed on unchanged; anything else is reduced
    // to a code by _classifyTransportError. The error and the lowered flag are both in place
    // before the single notify.
    try {
        std::rethrow_exception(error);
    } catch (const AuthException &auth) {
        m_loginError = auth.code();
    } catch (...) {
        m_loginError = _classifyTransportError(error, operation);
    }
    m_loggingIn = false;
    notify();
}

QCoro::Task<void> AccountProvider::afterSignIn(Session session)
{
    // This comes first because _pullMe returns at once while m_session is empty.
    beginSession(session);
    const bool stored = co_await _tryStoreSession(session);
    // A session that could not be stored does not fail the sign-in; the remaining steps run all
    // the same.
    Q_UNUSED(stored);
    co_await _resetConfigCache();
    co_await _pullMe();
    const RefreshReport report = co_await refreshConfig();
    Q_UNUSED(report);
    // Not only at a start with a stored session: the location chip and the trust card name the
    // servers from this tree. Fresh, since any tree held belonged to another session.
    prefetchLocations(true);
}

QCoro::Task<bool> AccountProvider::signIn(QString operation, bool signup, SessionCall call)
{
    if (!co_await beginSignIn())
        co_return false;
    // The local pointer keeps the service alive across the waits below, even if m_service is
    // replaced or dropped meanwhile.
    std::shared_ptr<AccountService> service = m_service;
    std::exception_ptr failure;
    Session session;
    try {
        // A sign-up needs an identity with a proof built from a server challenge; a plain sign-in
        // uses the device's ordinary identity.
        auto identityTask = signup ? _signupIdentity() : m_deviceIds->get();
        const DeviceIdentity identity = co_await std::move(identityTask);
        auto request = call(*service, identity);
        session = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failSignIn(failure, operation);
        co_return false;
    }
    co_await afterSignIn(session);
    // The flag stays up until afterSignIn has finished, so listeners see the sign-in as running
    // while the account record and configuration are still being fetched.
    m_loggingIn = false;
    notify();
    co_return true;
}

QCoro::Task<bool> AccountProvider::login(QString email, QString language, QString password)
{
    // The values are captured by copy because signIn may invoke the lambda only after a wait, when
    // this function has returned and its parameters are gone.
    auto call = [email, language, password](AccountService &s, DeviceIdentity id) {
        return s.login(std::move(id), email, language, password);
    };
    return signIn(QStringLiteral("login"), false, call);
}

QCoro::Task<bool> AccountProvider::registerAccount(QString email, QString language,
                                                   QString password, QString referralCode)
{
    auto call = [email, language, password, referralCode](AccountService &s, DeviceIdentity id) {
        return s.registerAccount(std::move(id), email, language, password, referralCode);
    };
    return signIn(QStringLiteral("register"), true, call);
}

QCoro::Task<bool> AccountProvider::passphraseLogin(QString accountNumber, QString language,
                                                   QString passphrase)
{
    auto call = [accountNumber, language, passphrase](AccountService &s, DeviceIdentity id) {
        return s.passphraseLogin(accountNumber, std::move(id), language, passphrase);
    };
    return signIn(QStringLiteral("passphrase_login"), false, call);
}

QCoro::Task<bool> AccountProvider::oauthGoogleLogin(QString idToken, QString language,
                                                    QString referralCode)
{
    auto call = [idToken, language, referralCode](AccountService &s, DeviceIdentity id) {
        return s.oauthGoogle(std::move(id), idToken, language, referralCode);
    };
    // The signup flag is true here, so this call carries the same kind of proof as
    // registerAccount.
    return signIn(QStringLiteral("oauth_google"), true, call);
}

QCoro::Task<bool> AccountProvider::loginWithCode(QString code, QString email)
{
    auto call = [code, email](AccountService &s, DeviceIdentity id) {
        return s.loginWithCode(code, std::move(id), email);
    };
    return signIn(QStringLiteral("login_code_verify"), false, call);
}

QCoro::Task<bool> AccountProvider::loginWithHandoff(QString token)
{
    auto call = [token](AccountService &s, DeviceIdentity id) {
        return s.exchangeHandoff(std::move(id), token);
    };
    return signIn(QStringLiteral("handoff"), false, call);
}

QCoro::Task<std::optional<PassphraseSignupResult>>
AccountProvider::passphraseSignup(QString language, QString referralCode)
{
    // Repeats the steps of signIn instead of calling it, because signIn yields only a bool and the
    // caller needs the whole PassphraseSignupResult.
    if (!co_await beginSignIn())
        co_return std::nullopt;
    std::shared_ptr<AccountService> service = m_service;
    std::exception_ptr failure;
    std::optional<PassphraseSignupResult> result;
    try {
        auto identityTask = _signupIdentity();
        const DeviceIdentity identity = co_await std::move(identityTask);
        auto request = service->passphraseSignup(identity, language, referralCode);
        result = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failSignIn(failure, QStringLiteral("passphrase_signup"));
        co_return std::nullopt;
    }
    // The result surely holds a value here: without a failure, the await above has assigned it.
    co_await afterSignIn(result->session);
    m_loggingIn = false;
    notify();
    co_return result;
}

QCoro::Task<bool> AccountProvider::requestLoginCode(QString email)
{
    if (!co_await beginSignIn())
        co_return false;
    std::shared_ptr<AccountService> service = m_service;
    std::exception_ptr failure;
    try {
        auto request = service->requestLoginCode(email);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failSignIn(failure, QStringLiteral("login_code_request"));
        co_return false;
    }
    // Requesting a code yields no session, so afterSignIn is not run and only the flag is lowered.
    // The sign-in itself happens in loginWithCode, which raises the flag again.
    m_loggingIn = false;
    notify();
    co_return true;
}

QCoro::Task<bool> AccountProvider::adoptSession(Session session)
{
    // The session already exists, so beginSignIn is skipped and neither m_loggingIn nor
    // m_loginError changes here.
    co_await afterSignIn(session);
    notify();
    co_return true;
}

QCoro::Task<DeviceIdentity> AccountProvider::_signupIdentity()
{
    QString nonce;
    std::shared_ptr<AccountService> service = m_service;
    try {
        // Thrown only to reach the catch below: a missing service is treated like a failed
        // challenge, and the sign-up goes on with an empty nonce.
        if (!service)
            throw AuthException(QStringLiteral("server_url_missing"), 0);
        auto challenge = service->challenge();
        nonce = co_await std::move(challenge);
    } catch (...) {
        clientLog(QStringLiteral("signup challenge unavailable, signing up unproven: ") +
                  describeException(std::current_exception()));
        nonce.clear();
    }
    DeviceIdentity identity = co_await m_deviceIds->withSignupProof(nonce);
    co_return identity;
}

QCoro::Task<bool> AccountProvider::approveQrLogin(QString approverDeviceLabel, QString nonce)
{
    auto approving = approveQrLoginFailure(std::move(approverDeviceLabel), std::move(nonce));
    const std::optional<QString> failure = co_await std::move(approving);
    co_return !failure;
}

QCoro::Task<std::optional<QString>>
AccountProvider::approveQrLoginFailure(QString approverDeviceLabel, QString nonce)
{
    if (!m_service || !m_session)
        co_return QStringLiteral("not_logged_in");
    std::shared_ptr<AccountService> service = m_service;
    auto approve = [service, approverDeviceLabel, nonce](QString token) {
        return service->qrApprove(token, approverDeviceLabel, nonce);
    };
    std::optional<QString> failure;
    try {
        auto request = withAccessToken(approve);
        co_await std::move(request);
    } catch (const AuthException &e) {
        failure = e.code();
    } catch (const ApiException &e) {
        // A code of the service's own, or "HTTP <status>: <body>" from a server in trouble.
        const bool coded = !e.message().startsWith(QLatin1String("HTTP "));
        // For example, status 403 with message "expired" returns "expired", while "HTTP 403: ..."
        // and any status from 500 up return "server_error".
        failure = coded && e.statusCode() < 500 ? e.message() : QStringLiteral("server_error");
    } catch (const HttpClientError &) {
        failure = QStringLiteral("network_error");
    } catch (...) {
        failure = QStringLiteral("unexpected_error");
    }
    co_return failure;
}

QCoro::Task<WebHandoff> AccountProvider::createWebHandoff(QString returnTo)
{
    // Reported as an exception because WebHandoff has no place for an error code; callers must be
    // ready to catch it.
    if (!m_service || !m_session)
        throw ApiException(QStringLiteral("not_authenticated"), 401);
    std::shared_ptr<AccountService> service = m_service;
    auto create = [service, returnTo](QString token) {
        return service->createWebHandoff(token, returnTo);
    };
    auto request = withAccessToken(create);
    WebHandoff handoff = co_await std::move(request);
    co_return handoff;
}

void AccountProvider::clearLoginError()
{
    // Without an error there is no change, so listeners are not woken.
    if (!m_loginError)
        return;
    m_loginError.reset();
    notify();
}

QCoro::Task<void> AccountProvider::logout()
{
    // The service and the refresh token are copied first, because clearing the session would take
    // the token away. The server is told last and without waiting, so the local sign-out does not
    // depend on the network.
    const std::shared_ptr<AccountService> service = m_service;
    const std::optional<QString> refreshToken =
        m_session ? std::optional<QString>(m_session->refreshToken) : std::nullopt;
    co_await _clearSessionLocal();
    notify();
    if (service && refreshToken)
        sendLogout(service, *refreshToken);
}

QCoro::Task<void> AccountProvider::signOutAfterRejection()
{
    // Without a tunnel a plain logout is enough; otherwise the teardown is given the tunnel along
    // with the reason for the sign-out.
    if (!m_tunnel) {
        auto wipe = logout();
        co_await std::move(wipe);
        co_return;
    }
    auto teardown = _tearDownLocally(*this, nullptr, QStringLiteral("auth_expired"), *m_tunnel);
    co_await std::move(teardown);
}

void AccountProvider::writeMeCache()
{
    // Without a record nothing is written, and an earlier cached copy stays as it is. A refused
    // write is ignored.
    if (!m_me)
        return;
    (void)m_prefs.setString(AccountKeys::meCache(),
                            QString::fromStdString(m_me->toCacheJson().dump()));
}

QCoro::Task<void> AccountProvider::_pullMe()
{
    if (!m_service || !m_session)
        co_return;
    std::shared_ptr<AccountService> service = m_service;
    const quint64 epoch = m_sessionEpoch;
    // The holder may be gone when the answer comes (shutdown, a test's next holder).
    QPointer<AccountProvider> self(this);
    auto fetch = [service](QString token) {
        return service->getMe(token);
    };
    // A co_await is not allowed inside a catch block, so the rejection is only noted there and
    // dealt with after it.
    bool rejected = false;
    try {
        auto request = withAccessToken(fetch);
        MeResponse me = co_await std::move(request);
        // The order of the test matters: m_sessionEpoch is a member and may be read only once self
        // has shown that the holder still exists.
        if (!self || epoch != m_sessionEpoch)
            co_return;
        m_me = std::move(me);
        writeMeCache();
        notify();
        // Runs detached, so that callers waiting for the account record do not also wait for the
        // subscription.
        startDetached(refreshSubscription(), QStringLiteral("subscription refresh"));
        co_return;
    } catch (const AuthException &) {
        rejected = true;
    } catch (...) {
        // Any other failure keeps the present m_me, since being offline says nothing about the
        // session.
        co_return;
    }
    // The epoch is compared again so that the rejection of an earlier session's token cannot sign
    // out the one that followed it.
    if (rejected && self && epoch == m_sessionEpoch) {
        const bool signOut = co_await _authRejectionShouldLogout();
        if (signOut)
            co_await signOutAfterRejection();
    }
}

QCoro::Task<void> AccountProvider::refreshMe()
{
    co_await _pullMe();
}

QCoro::Task<void> AccountProvider::refreshSubscription()
{
    if (!m_service || !m_session)
        co_return;
    std::shared_ptr<AccountService> service = m_service;
    const quint64 epoch = m_sessionEpoch;
    QPointer<AccountProvider> self(this);
    auto fetch = [service](QString token) {
        return service->getSubscription(token);
    };
    std::optional<SubscriptionInfo> subscription;
    bool answered = false;
    try {
        auto request = withAccessToken(fetch);
        subscription = co_await std::move(request);
        answered = true;
    } catch (...) {
    }
    if (!self || epoch != m_sessionEpoch)
        co_return;
    // A failed fetch keeps the record of this session (the expiry warning and the trial banner
    // depend on it); a record of an earlier session is never shown for this one.
    if (answered || m_subscriptionEpoch != epoch) {
        // Say the epoch is 5 and the record dates from epoch 4: a failed fetch empties the record
        // and marks it 5. A further failure in epoch 5 then changes nothing, while a success
        // replaces the record in either case.
        m_subscription = answered ? std::move(subscription) : std::nullopt;
        m_subscriptionEpoch = epoch;
    }
    notify();
}
