/*
 * Holds the simulator's accounts, sessions, codes, challenges and nodes in memory and applies the
 * rules for changing them. A sign-in goes through `openSession`, which ties it to a device and
 * creates the tokens that `sessionByAccess` and `sessionByRefresh` look up later; `rotate`
 * replaces them and `revokeSession` ends them. Checks that can refuse return an optional Refusal,
 * where no value means success. The JSON builders only read this state. Lookups return pointers
 * into the containers, so such a pointer must not be used after its entry is removed.
 */
#include "sim_state.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#ifdef TAVRIN_SIM_HAVE_CONFIG_SIGNING
#include "config_signing.h"
#endif

using nlohmann::ordered_json;

namespace {

// Hashing and checking must use the same count. It is not stored with the hash, so a secret hashed
// under another count would no longer match.
constexpr int pbkdf2Iterations = 2000;

// Words must be lower case, because `checkPassphrase` lowers its input before hashing. There are
// 64 of them, so each pick adds 6 bits and a six-word passphrase has 36.
const char *const passphraseWords[] = {
    "amber",   "anchor",  "apple",   "arrow",   "aspen",   "autumn", "badge",   "basil",
    "beacon",  "birch",   "bison",   "blossom", "breeze",  "bridge", "cactus",  "canyon",
    "cedar",   "cherry",  "cinder",  "clover",  "comet",   "coral",  "crane",   "dahlia",
    "delta",   "desert",  "dune",    "ember",   "falcon",  "fern",   "fjord",   "forest",
    "garnet",  "glacier", "granite", "harbor",  "hazel",   "heron",  "island",  "ivory",
    "jasmine", "juniper", "kettle",  "lagoon",  "lantern", "lemon",  "lotus",   "maple",
    "meadow",  "mango",   "marble",  "meteor",  "nectar",  "oasis",  "olive",   "orbit",
    "pebble",  "pepper",  "pine",    "quartz",  "raven",   "river",  "saffron", "willow",
};

QString isoOrEmpty(const QDateTime &t)
{
    return t.isValid() ? SimState::isoTime(t) : QString();
}

std::string s(const QString &text)
{
    return text.toStdString();
}

// A missing key and a value that is not a string both give an empty string, so callers need only
// one test for "not supplied".
QString qs(const nlohmann::ordered_json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// The time source is a stored function, with the system's UTC time as its default.
SimState::SimState()
    : m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

SimState::~SimState() = default;

// `bytes` counts random bytes, not characters: 6 bytes give 8 characters and 32 give 43. The
// URL-safe alphabet without padding lets the result stand in a path or header unescaped.
QString SimState::randomToken(int bytes)
{
    QByteArray raw;
    raw.reserve(bytes);
    for (int i = 0; i < bytes; ++i)
        raw.append(char(QRandomGenerator::system()->bounded(256)));
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Converted to UTC first, so the text ends in "Z". Milliseconds are kept because `touchConfig` may
// move a time by just one of them.
QString SimState::isoTime(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

SimSecretHash SimState::hashSecret(const QString &secret) const
{
    SimSecretHash h;
    // A fresh salt per call, so the same secret set twice gives different hashes. The salt is the
    // token's text, not its raw bytes, and `checkSecret` must feed in that same text.
    h.salt = randomToken(16).toLatin1();
    h.hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), h.salt,
                                                pbkdf2Iterations, 32);
    return h;
}

bool SimState::checkSecret(const SimSecretHash &stored, const QString &secret) const
{
    // Without a stored secret nothing matches, not even empty input.
    if (!stored.isSet())
        return false;
    const QByteArray candidate = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, secret.toUtf8(), stored.salt, pbkdf2Iterations, 32);
    // Constant-time comparison.
    if (candidate.size() != stored.hash.size())
        return false;
    // Collects the differing bits of all bytes and does not stop at the first mismatch, so the
    // time taken does not tell how much was right. Zero means every byte was equal.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        diff |= static_cast<unsigned char>(candidate[i] ^ stored.hash[i]);
    return diff == 0;
}

// ---- accounts ----

SimAccount &SimState::createAccount()
{
    SimAccount a;
    // The serial number alone keeps ids distinct; the random part keeps them from being guessed by
    // counting.
    a.id = QStringLiteral("acc_") + QString::number(++m_serial) + QLatin1Char('_') + randomToken(6);
    a.deviceLimit = m_settings.defaultDeviceLimit;
    a.tunnelUserId = QStringLiteral("u-") + randomToken(9);
    a.tunnelPsk = randomToken(32);
    // Draws again until no account has the code. The new account is not in the map yet, so it
    // cannot clash with itself.
    do {
        a.referralCode.clear();
        // I, O, 0 and 1 are left out because they are easily confused. The letters are upper case,
        // as `accountByReferralCode` raises its input before comparing.
        const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        for (int i = 0; i < 8; ++i)
            a.referralCode += alphabet.at(QRandomGenerator::system()->bounded(alphabet.size()));
    } while (accountByReferralCode(a.referralCode));
    a.policy = ordered_json{{"override_profile", ""},
                            {"disabled", false},
                            {"overlay", ordered_json::array()},
                            {"routing_mode", "smart"}};
    a.createdAt = now();
    a.configIssuedAt = now();
    const QString id = a.id;
    m_accounts.insert(id, a);
    // Returns the stored copy; the local `a` ends here, and changes to it would be lost.
    return m_accounts[id];
}

SimAccount *SimState::account(const QString &id)
{
    auto it = m_accounts.find(id);
    return it == m_accounts.end() ? nullptr : &it.value();
}

SimAccount *SimState::accountByEmail(const QString &email)
{
    const QString wanted = email.trimmed().toLower();
    // Accounts without an email hold an empty string, so an empty search would otherwise match the
    // first of them.
    if (wanted.isEmpty())
        return nullptr;
    for (auto &a : m_accounts) {
        if (a.email.toLower() == wanted)
            return &a;
    }
    return nullptr;
}

SimAccount *SimState::accountByNumber(const QString &number)
{
    QString digits = number;
    // Spaces and hyphens are dropped, so "K7M3 X2YA" and "K7M3-X2YA" find the same account. Letter
    // case is not changed and has to match.
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    if (digits.isEmpty())
        return nullptr;
    for (auto &a : m_accounts) {
        // A copy, because `remove` edits the string in place and would strip the hyphen from the
        // stored number.
        QString stored = a.accountNumber;
        if (!stored.isEmpty() && stored.remove(QLatin1Char('-')) == digits)
            return &a;
    }
    return nullptr;
}

SimAccount *SimState::accountByReferralCode(const QString &code)
{
    const QString wanted = code.trimmed().toUpper();
    if (wanted.isEmpty())
        return nullptr;
    for (auto &a : m_accounts) {
        if (a.referralCode == wanted)
            return &a;
    }
    return nullptr;
}

QList<SimAccount *> SimState::accounts()
{
    QList<SimAccount *> out;
    for (auto &a : m_accounts)
        out.append(&a);
    return out;
}

// `id` is taken by value: a caller may pass the account's own id field, which disappears with the
// last line while the steps before it still need the text.
void SimState::deleteAccount(QString id)
{
    // Going through `revokeSession` instead of clearing the map directly makes `onSessionEnded`
    // run for each session.
    for (SimSession *s : sessionsOf(id))
        revokeSession(s->id);
    // What the account owned goes with it, as on the real service.
    m_tickets.removeIf([&id](const SimTicket &t) { return t.accountId == id; });
    m_handoffs.removeIf([&id](const auto &h) { return h.value().accountId == id; });
    m_dismissed.remove(id);
    m_qrStarts.remove(QStringLiteral("approve:") + id);
    // The address has to be read before the account is removed, since codes and mails are filed
    // under it and not under the account id. Clearing them keeps a later account with the same
    // address from inheriting a code or its request count.
    if (const SimAccount *gone = account(id); gone && !gone->email.isEmpty()) {
        const QString email = gone->email.trimmed().toLower();
        m_loginCodes.remove(email);
        m_outbox.removeIf([&email](const OutboxMail &m) { return m.email == email; });
    }
    m_accounts.remove(id);
}

void SimState::setPassword(SimAccount &account, const QString &password)
{
    account.password = hashSecret(password);
}

bool SimState::checkPassword(const SimAccount &account, const QString &password) const
{
    return checkSecret(account.password, password);
}

// Sets a new passphrase and returns it in plain text. Only its hash is kept, so the caller has to
// pass the text on now; it cannot be read back later, and the former passphrase stops working.
QString SimState::assignPassphrase(SimAccount &account)
{
    // The account number is drawn once. A later call changes the passphrase and leaves the number
    // as it is.
    if (account.accountNumber.isEmpty()) {
        QString number;
        do {
            number.clear();
            // Eight characters of the base32 alphabet in two groups ("K7M3-X2YA"), as the client's
            // account-number input takes them.
            static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
            for (int i = 0; i < 8; ++i)
                number += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(32)]);
            number.insert(4, QLatin1Char('-'));
        } while (accountByNumber(number));
        account.accountNumber = number;
    }
    QStringList words;
    // Taken from the table's size, so words can be added or removed without a change here.
    constexpr int wordCount = int(sizeof passphraseWords / sizeof passphraseWords[0]);
    for (int i = 0; i < 6; ++i)
        words << QString::fromLatin1(
            passphraseWords[QRandomGenerator::system()->bounded(wordCount)]);
    const QString passphrase = words.join(QLatin1Char('-'));
    account.passphrase = hashSecret(passphrase);
    return passphrase;
}

bool SimState::checkPassphrase(const SimAccount &account, const QString &passphrase) const
{
    // Capitals and blanks around the input are forgiven, but the hyphens between the words must be
    // typed as issued.
    return checkSecret(account.passphrase, passphrase.trimmed().toLower());
}

bool SimState::trialActive(const SimAccount &account) const
{
    // A null date means no trial, and the trial is over at the very moment it ends.
    return account.trialEndsAt.isValid() && account.trialEndsAt > now();
}

// Decides from the trial and the plan name alone. The subscriptions list is not consulted, so
// whoever ends a subscription must also change `plan` to take access away.
bool SimState::hasAccess(const SimAccount &account) const
{
    return trialActive(account) || (!account.plan.isEmpty() && account.plan != u"free");
}

void SimState::touchConfig(SimAccount &account)
{
    // Strictly increasing, so two changes within one millisecond still differ.
    QDateTime next = now();
    // If the stored time ends in .500 and the clock still shows .500, the next value is .501, and
    // another call in that millisecond gives .502. A clock that was set back is covered in the
    // same way.
    if (account.configIssuedAt.isValid() && next <= account.configIssuedAt)
        next = account.configIssuedAt.addMSecs(1);
    account.configIssuedAt = next;
    // Called after the new time is stored, so a listener that builds the document at once sees the
    // new `issued_at`.
    if (onConfigChanged)
        onConfigChanged(account.id);
}

// ---- sessions ----

std::optional<SimState::Refusal> SimState::openSession(SimAccount &account,
                                                       const nlohmann::ordered_json &body,
                                                       const QString &ip, const QString &userAgent,
                                                       SimSession **out)
{
    const QString hwId = qs(body, "device_id");
    const QString label = qs(body, "device_label");
    const QString model = qs(body, "device_model");
    SimDevice *device = nullptr;
    // A client that sends no device id is not matched with any known device, so each of its
    // sign-ins takes up another place in the device list.
    if (!hwId.isEmpty()) {
        for (auto &d : account.devices) {
            if (d.hwId == hwId)
                device = &d;
        }
    }
    if (!device) {
        // The limit is tested only for a new device; a known one can still sign in when the list
        // is full. With a limit of 5, the sixth device is refused, and `*out` is left untouched.
        if (account.devices.size() >= account.deviceLimit)
            return Refusal{403, "device_limit_reached", "the account has reached its device limit"};
        SimDevice d;
        d.id = QStringLiteral("dev_") + randomToken(9);
        d.hwId = hwId;
        d.platform = qs(body, "platform");
        d.createdAt = now();
        account.devices.append(d);
        // Taken after the append, because appending may move the list's elements. Nothing may be
        // added to `devices` while this pointer is in use.
        device = &account.devices.last();
    }
    // The model wins over the label, and with neither the former name stays. A new device that
    // sends neither has an empty name.
    device->name = !model.isEmpty() ? model : (!label.isEmpty() ? label : device->name);
    device->lastSeen = now();

    SimSession session;
    session.id = QStringLiteral("ses_") + randomToken(9);
    session.accountId = account.id;
    session.deviceId = device->id;
    session.deviceLabel = label;
    session.ipAddress = ip;
    session.userAgent = userAgent;
    session.createdAt = now();
    session.lastUsedAt = now();
    session.accessToken = QStringLiteral("at_") + randomToken();
    session.accessExpiresAt = now().addSecs(m_settings.accessTokenTtlSec);
    session.refreshToken = QStringLiteral("rt_") + randomToken();
    session.refreshExpiresAt = now().addSecs(m_settings.refreshTokenTtlSec);
    // The caller gets a pointer to the stored session, not to the local one. Earlier sessions of
    // the same device are left in place, so a device can have several.
    const QString id = session.id;
    m_sessions.insert(id, session);
    *out = &m_sessions[id];
    return std::nullopt;
}

SimSession *SimState::sessionByAccess(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    for (auto &s : m_sessions) {
        // An expired token gets the same null as an unknown one. The session itself stays stored,
        // so its refresh token can still be used.
        if (s.accessToken == token)
            return s.accessExpiresAt > now() ? &s : nullptr;
    }
    return nullptr;
}

SimSession *SimState::sessionByRefresh(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    for (auto &s : m_sessions) {
        if (s.refreshToken == token)
            return s.refreshExpiresAt > now() ? &s : nullptr;
    }
    return nullptr;
}

SimSession *SimState::session(const QString &id)
{
    auto it = m_sessions.find(id);
    return it == m_sessions.end() ? nullptr : &it.value();
}

QList<SimSession *> SimState::sessionsOf(const QString &accountId)
{
    QList<SimSession *> out;
    for (auto &s : m_sessions) {
        if (s.accountId == accountId)
            out.append(&s);
    }
    return out;
}

SimSession *SimState::rotate(SimSession &session)
{
    // Both tokens are replaced: the old refresh token is spent and the old access token ends.
    session.accessToken = QStringLiteral("at_") + randomToken();
    session.accessExpiresAt = now().addSecs(m_settings.accessTokenTtlSec);
    session.refreshToken = QStringLiteral("rt_") + randomToken();
    session.refreshExpiresAt = now().addSecs(m_settings.refreshTokenTtlSec);
    // The session keeps its id and its place in the map, so ids held elsewhere stay valid and the
    // returned pointer is the one passed in.
    session.lastUsedAt = now();
    return &session;
}

void SimState::revokeSession(QString id)
{
    // `id` may be the removed session's own member.
    const QString ended = id;
    // The callback runs only if a session was really removed, so revoking the same id twice
    // reports it once.
    if (m_sessions.remove(ended) && onSessionEnded)
        onSessionEnded(ended);
}

void SimState::expireAccessToken(const QString &accessToken)
{
    for (auto &s : m_sessions) {
        // Only the access token ends, one second in the past. The refresh token keeps its own
        // expiry, so the client can still renew the session.
        if (s.accessToken == accessToken)
            s.accessExpiresAt = now().addSecs(-1);
    }
}

// `expires_in` is the full configured lifetime, not the time left, so it fits a session whose
// tokens were made just now by `openSession` or `rotate`.
ordered_json SimState::sessionJson(const SimSession &session) const
{
    return ordered_json{{"access_token", s(session.accessToken)},
                        {"refresh_token", s(session.refreshToken)},
                        {"token_type", "Bearer"},
                        {"expires_in", m_settings.accessTokenTtlSec}};
}

// ---- signup proof ----

QString SimState::issueChallenge()
{
    const QDateTime t = now();
    // Expired challenges are cleared whenever a new one is issued; those that no sign-up used
    // would pile up otherwise. `erase` returns the next element, so the loop must not step on
    // after it.
    for (auto it = m_challenges.begin(); it != m_challenges.end();) {
        it = it.value() <= t ? m_challenges.erase(it) : std::next(it);
    }
    const QString nonce = randomToken(24);
    m_challenges.insert(nonce, t.addSecs(m_settings.challengeTtlSec));
    return nonce;
}

std::optional<SimState::Refusal> SimState::checkSignupProof(const nlohmann::ordered_json &body,
                                                            bool *proven)
{
    *proven = false;
    const QString provider = qs(body, "attestation_provider");
    const QString token = qs(body, "attestation_token");
    const QString nonce = qs(body, "attestation_nonce");
    // Only when all three fields are empty does the sign-up count as one without proof; it then
    // passes with `*proven` false unless the settings demand one. A partly filled set goes on to
    // the checks below.
    if (provider.isEmpty() && token.isEmpty() && nonce.isEmpty()) {
        if (m_settings.requireSignupProof)
            return Refusal{403, "signup_proof_missing", "this sign-up needs a device proof"};
        return std::nullopt;
    }
    if (provider != u"hmac_build")
        return Refusal{403, "signup_proof_unsupported", "unknown attestation provider"};
    // A nonce is spent by any attempt, good or bad.
    const auto it = m_challenges.find(nonce);
    // Has to be worked out before the erase below, which makes the iterator unusable.
    const bool nonceOk = it != m_challenges.end() && it.value() > now();
    if (it != m_challenges.end())
        m_challenges.erase(it);
    if (!nonceOk)
        return Refusal{403, "signup_proof_nonce_invalid", "the challenge is unknown or expired"};
    if (m_settings.signupProofKey.isEmpty())
        return Refusal{403, "signup_proof_unavailable", "proofs cannot be checked"};
    // The proof is the HMAC-SHA256 of the nonce text, written as 64 lower-case hex digits. A token
    // in upper-case hex does not match.
    const QByteArray expected =
        QMessageAuthenticationCode::hash(nonce.toUtf8(), m_settings.signupProofKey,
                                         QCryptographicHash::Sha256)
            .toHex();
    const QByteArray given = token.toLatin1();
    // A wrong length already marks the proof as bad, while the loop covers just the shorter length
    // and so stays within both arrays.
    unsigned char diff = expected.size() == given.size() ? 0 : 1;
    for (qsizetype i = 0; i < qMin(expected.size(), given.size()); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    if (diff != 0)
        return Refusal{403, "signup_proof_invalid", "the device proof does not match"};
    *proven = true;
    return std::nullopt;
}

// Gives each device one trial: the first call for an id returns true, later ones false.
// `deleteAccount` does not clear this set, so a new account on the same device gets no second
// trial. Without a device id there is no trial.
bool SimState::takeTrialFor(const QString &hwId)
{
    if (hwId.isEmpty() || m_trialDevices.contains(hwId))
        return false;
    m_trialDevices.insert(hwId);
    return true;
}

// ---- one-time codes ----

std::optional<SimState::Refusal> SimState::requestLoginCode(const QString &email)
{
    const QString key = email.trimmed().toLower();
    // `operator[]` creates the entry for unknown addresses too, so the rate limit works the same
    // for them and does not give away which addresses exist.
    SimLoginCode &entry = m_loginCodes[key];
    const QDateTime t = now();
    // A sliding window: a request made 59 seconds ago still counts, one made 60 seconds ago is
    // dropped.
    entry.requests.removeIf([&](const QDateTime &at) { return at.secsTo(t) >= 60; });
    if (entry.requests.size() >= m_settings.loginCodeRequestsPerMinute)
        return Refusal{429, "rate_limited", "too many code requests, try again in a minute"};
    // Noted only after the limit check, so refused requests do not prolong the wait.
    entry.requests.append(t);
    // Unknown addresses get the same answer but no code, so the answer reveals nothing.
    if (!accountByEmail(key))
        return std::nullopt;
    // The upper bound is exclusive, so codes run from 100000 to 999999 and have six digits without
    // a leading zero. The new code replaces an earlier one, which stops working.
    entry.code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    entry.expiresAt = t.addSecs(m_settings.loginCodeTtlSec);
    entry.attempts = 0;
    recordMail(key, QStringLiteral("login_code"), entry.code);
    return std::nullopt;
}

std::optional<SimState::Refusal> SimState::verifyLoginCode(const QString &email,
                                                           const QString &code)
{
    const QString key = email.trimmed().toLower();
    auto it = m_loginCodes.find(key);
    if (it == m_loginCodes.end() || it->code.isEmpty())
        return Refusal{401, "invalid_code", "the code is not valid"};
    // Tested before the code is compared, so even the right code fails once the tries are used up.
    // With a maximum of 3, three wrong entries get `invalid_code` and the fourth call gets
    // `code_exhausted`. That clears the code, so further calls get `invalid_code` again.
    if (it->attempts >= m_settings.loginCodeMaxAttempts || it->expiresAt <= now()) {
        it->code.clear();
        return Refusal{401, "code_exhausted", "this code can no longer be used, request a new one"};
    }
    if (it->code != code.trimmed()) {
        ++it->attempts;
        return Refusal{401, "invalid_code", "the code is not valid"};
    }
    // A code works once. Only its text is cleared; the entry stays because it holds the request
    // times for the rate limit.
    it->code.clear();
    return std::nullopt;
}

QString SimState::lastLoginCode(const QString &email) const
{
    const QString key = email.trimmed().toLower();
    // Searches from the newest mail back. The outbox does not follow what happens to a code, so
    // the result may be used up or expired.
    for (auto it = m_outbox.crbegin(); it != m_outbox.crend(); ++it) {
        if (it->email == key && it->kind == u"login_code")
            return it->code;
    }
    return {};
}

void SimState::recordMail(const QString &email, const QString &kind, const QString &code)
{
    m_outbox.append({email.trimmed().toLower(), kind, code, now()});
}

bool SimState::allowQrStart(const QString &key)
{
    const QDateTime t = now();
    // A sign-in a whole lifetime past its expiry is polled no more; a long run starts one per
    // visit of the sign-in page.
    const int ttl = m_settings.qrTtlSec;
    // With a lifetime of 120 seconds, a sign-in that expired 119 seconds ago is kept and one that
    // expired 120 seconds ago is dropped.
    m_qr.removeIf([&t, ttl](const auto &qr) { return qr.value().expiresAt.addSecs(ttl) <= t; });
    QList<QDateTime> &starts = m_qrStarts[key];
    starts.removeIf([&](const QDateTime &at) { return at.secsTo(t) >= 60; });
    // Each key has its own count over the last 60 seconds, and a refused start is not added to it.
    if (starts.size() >= m_settings.qrStartsPerMinute)
        return false;
    starts.append(t);
    return true;
}

// ---- nodes, locations, configuration ----

QList<SimNode> SimState::nodesFor(const SimAccount &account, const Selection &sel) const
{
    QList<SimNode> out;
    // Without access the list is empty whatever the selection says. This check is what keeps nodes
    // out of the configuration of an account whose trial has ended.
    if (!hasAccess(account))
        return out;
    for (const SimNode &n : m_nodes) {
        // An empty field does not filter, and the filled ones must all match. The id is compared
        // exactly, country and city without regard to case. The entry fields play no part here.
        if (!sel.serverId.isEmpty() && n.id != sel.serverId)
            continue;
        if (!sel.country.isEmpty() && n.country.compare(sel.country, Qt::CaseInsensitive) != 0)
            continue;
        if (!sel.city.isEmpty() && n.city.compare(sel.city, Qt::CaseInsensitive) != 0)
            continue;
        out.append(n);
    }
    return out;
}

ordered_json SimState::configDocument(const SimAccount &account, const Selection &sel) const
{
    ordered_json nodes = ordered_json::array();
    ordered_json strategies = ordered_json::array();
    // An account without access still gets a complete document, with empty `nodes` and
    // `strategies`.
    for (const SimNode &n : nodesFor(account, sel)) {
        // Here `region` carries the country code, "DE" for de-fra-1, whereas `locationsJson` uses
        // the same key for the node's region, "Europe".
        nodes.push_back(ordered_json{{"id", s(n.id)},
                                     {"host", s(n.host)},
                                     {"hostname", s(n.hostname)},
                                     {"region", s(n.country)},
                                     {"city", s(n.city)},
                                     {"score", n.score}});
        // Each node yields two strategies with the same server. They differ in name, priority and
        // SNI: first the node's own hostname, then its cover name.
        strategies.push_back(ordered_json{{"node_id", s(n.id)},
                                          {"name", "tls-direct"},
                                          {"transport", "tls"},
                                          {"server", s(n.host)},
                                          {"sni", s(n.hostname)},
                                          {"priority", 1}});
        strategies.push_back(ordered_json{{"node_id", s(n.id)},
                                          {"name", "tls-cover"},
                                          {"transport", "tls"},
                                          {"server", s(n.host)},
                                          {"sni", s(n.coverSni)},
                                          {"priority", 2}});
    }
    ordered_json selection = ordered_json::object();
    // Leaves out the fields that were not chosen, so an empty selection becomes `{}`.
    const auto put = [&](const char *key, const QString &v) {
        if (!v.isEmpty())
            selection[key] = s(v);
    };
    put("country", sel.country);
    put("city", sel.city);
    put("server_id", sel.serverId);
    put("entry_country", sel.entryCountry);
    put("entry_city", sel.entryCity);
    put("entry_server_id", sel.entryServerId);

    const QDateTime issued = account.configIssuedAt;
    ordered_json doc;
    doc["version"] = 1;
    doc["account_id"] = s(account.id);
    // "trial" is shown only here, for a free account with a running trial; the stored plan stays
    // "free", which is shown again once the trial ends.
    doc["plan"] =
        s(hasAccess(account) && account.plan == u"free" ? QStringLiteral("trial") : account.plan);
    doc["issued_at"] = s(isoTime(issued));
    // Both times come from `configIssuedAt` and not from the clock, so fetching the document again
    // does not move them; `touchConfig` does.
    doc["expires_at"] = s(isoTime(issued.addDays(7)));
    doc["tunnel"] =
        ordered_json{{"user_id", s(account.tunnelUserId)}, {"psk", s(account.tunnelPsk)}};
    doc["nodes"] = nodes;
    doc["strategies"] = strategies;
    doc["bootstrap"] =
        ordered_json{{"version", 1}, {"resolvers", ordered_json::array({"1.1.1.1:53"})}};
    doc["policy_profile"] = account.policy.value("override_profile", std::string());
    doc["policy_disabled"] = account.policy.value("disabled", false);
    doc["policy_overlay"] = account.policy.value("overlay", ordered_json::array());
    doc["policy_routing_mode"] = account.policy.value("routing_mode", std::string());
    doc["selection"] = selection;
    return doc;
}

std::string SimState::signedConfig(const SimAccount &account, const Selection &selection) const
{
    // When the signing code is built in, a failure to sign gives an empty string, which callers
    // must treat as an error. Without it the plain JSON text is returned.
    const std::string text = configDocument(account, selection).dump();
#ifdef TAVRIN_SIM_HAVE_CONFIG_SIGNING
    try {
        return ConfigSigning::signConfig(text, m_settings.configSigningSeed);
    } catch (const std::exception &) {
        return {};
    }
#else
    return text;
#endif
}

ordered_json SimState::locationsJson(const QString &section) const
{
    // country -> city -> servers, in the order nodes were added
    ordered_json countries = ordered_json::array();
    // QMap sorts its keys, so the lists are needed to keep countries and cities in the order the
    // nodes were added.
    QStringList countryOrder;
    QMap<QString, QStringList> cityOrder;
    for (const SimNode &n : m_nodes) {
        if (n.section != section)
            continue;
        if (!countryOrder.contains(n.country))
            countryOrder << n.country;
        if (!cityOrder[n.country].contains(n.city))
            cityOrder[n.country] << n.city;
    }
    const auto logStatus = [](int on, int total) {
        // None of 2 nodes logging gives "none", 1 of 2 "mixed", 2 of 2 "all". Zero is tested
        // first, so an empty group would count as "none".
        return on == 0 ? "none" : (on == total ? "all" : "mixed");
    };
    for (const QString &c : countryOrder) {
        ordered_json cities = ordered_json::array();
        int countryNodes = 0, countryBest = 0, countryLogged = 0, countryRetention = 0;
        QString region;
        for (const QString &city : cityOrder[c]) {
            ordered_json servers = ordered_json::array();
            int best = 0, logged = 0, retention = 0;
            // Uses the same section filter as the pass above, so each city has at least one server
            // and `region` is set by the time the country is written.
            for (const SimNode &n : m_nodes) {
                if (n.section != section || n.country != c || n.city != city)
                    continue;
                region = n.region;
                best = qMax(best, n.score);
                logged += n.trafficLogEnabled ? 1 : 0;
                retention = qMax(retention, n.trafficLogRetentionDays);
                servers.push_back(
                    ordered_json{{"id", s(n.id)},
                                 {"host", s(n.host)},
                                 {"hostname", s(n.hostname)},
                                 {"cover_sni", s(n.coverSni)},
                                 {"score", n.score},
                                 {"jurisdiction", s(n.jurisdiction)},
                                 {"section", s(n.section)},
                                 {"traffic_log_enabled", n.trafficLogEnabled},
                                 {"traffic_log_retention_days", n.trafficLogRetentionDays}});
            }
            const int count = int(servers.size());
            // Country figures are built from the city figures: counts are added up, while best
            // score and retention take the maximum. Frankfurt's 92 and 85 give Germany 2 nodes and
            // a best score of 92.
            countryNodes += count;
            countryBest = qMax(countryBest, best);
            countryLogged += logged;
            countryRetention = qMax(countryRetention, retention);
            cities.push_back(ordered_json{{"name", s(city)},
                                          {"node_count", count},
                                          {"best_score", best},
                                          {"servers", servers},
                                          {"traffic_log_status", logStatus(logged, count)},
                                          {"traffic_log_max_retention_days", retention}});
        }
        countries.push_back(
            ordered_json{{"code", s(c)},
                         {"region", s(region)},
                         {"node_count", countryNodes},
                         {"best_score", countryBest},
                         {"cities", cities},
                         {"traffic_log_status", logStatus(countryLogged, countryNodes)},
                         {"traffic_log_max_retention_days", countryRetention}});
    }
    return ordered_json{{"countries", countries}};
}

ordered_json SimState::meJson(const SimAccount &a) const
{
    const auto strOrNull = [](const QString &v) {
        // An unset text becomes JSON null, so the client can tell "none" from an empty value.
        return v.isEmpty() ? ordered_json(nullptr) : ordered_json(v.toStdString());
    };
    const bool trial = trialActive(a);
    // Days and hours are both taken from this total and rounded down, not split between them: 36
    // hours left gives 1 day and 36 hours. After the trial it is 0, so neither turns negative.
    const qint64 secsLeft = trial ? now().secsTo(a.trialEndsAt) : 0;
    return ordered_json{
        {"account_id", s(a.id)},
        {"account_number", strOrNull(a.accountNumber)},
        {"has_passphrase", a.passphrase.isSet()},
        {"has_password", a.password.isSet()},
        {"oauth_provider", strOrNull(a.oauthProvider)},
        {"email", strOrNull(a.email)},
        {"plan", s(a.plan)},
        {"email_verified", a.emailVerified},
        {"device_count", int(a.devices.size())},
        {"is_trial", trial},
        {"trial_ends_at",
         trial ? ordered_json(s(isoOrEmpty(a.trialEndsAt))) : ordered_json(nullptr)},
        {"trial_days_left", int(secsLeft / 86400)},
        {"trial_hours_left", int(secsLeft / 3600)},
    };
}
