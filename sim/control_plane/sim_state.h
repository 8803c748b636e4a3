#pragma once

#include "sim_records.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// Everything the simulated control plane knows: accounts, sessions, devices, one-time codes,
// nonces, promo codes, nodes. Pure data and rules, no networking.
class SimState final
{
    Q_DISABLE_COPY_MOVE(SimState)

public:
    struct Settings
    {
        int accessTokenTtlSec = 900;
        int refreshTokenTtlSec = 30 * 24 * 3600;
        int defaultDeviceLimit = 5;
        int trialDays = 7;
        int loginCodeTtlSec = 600;
        int loginCodeMaxAttempts = 5;
        int loginCodeRequestsPerMinute = 5;
        int qrTtlSec = 120;
        int qrStartsPerMinute = 10;
        int handoffTtlSec = 120;
        int challengeTtlSec = 300;
        bool requireSignupProof = false;
        bool qrSupported = true;
        bool referralsAvailable = true;
        bool telegramAvailable = true;
        QByteArray signupProofKey;     // raw bytes of the HMAC key
        std::string configSigningSeed; // base64url Ed25519 seed
        QString linkBase;              // base URL for links the simulator hands out
    };

    struct Selection
    {
        QString country, city, serverId, entryCountry, entryCity, entryServerId;
    };

    // Outcome of an operation that may be refused with an HTTP status and error code.
    struct Refusal
    {
        int status = 0;
        std::string code;
        std::string message;
    };

    struct OutboxMail
    {
        QString email;
        QString kind; // "login_code" or "verification"
        QString code;
        QDateTime at;
    };

    SimState();
    ~SimState();

    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

    // Called after anything that changes an account's configuration.
    std::function<void(const QString &accountId)> onConfigChanged;
    // Called after a session stops being valid (revoked, rotated away, account deleted).
    std::function<void(const QString &sessionId)> onSessionEnded;

    // Accounts
    SimAccount &createAccount();
    SimAccount *account(const QString &id);
    SimAccount *accountByEmail(const QString &email);
    SimAccount *accountByNumber(const QString &number);
    SimAccount *accountByReferralCode(const QString &code);
    QList<SimAccount *> accounts();
    // By value, like revokeSession: the id often lives in a session that the call frees.
    void deleteAccount(QString id);
    void setPassword(SimAccount &account, const QString &password);
    bool checkPassword(const SimAccount &account, const QString &password) const;
    // Generates a new passphrase (and an account number when there is none).
    QString assignPassphrase(SimAccount &account);
    bool checkPassphrase(const SimAccount &account, const QString &passphrase) const;
    bool hasAccess(const SimAccount &account) const;
    bool trialActive(const SimAccount &account) const;
    void touchConfig(SimAccount &account);

    // Sessions
    std::optional<Refusal> openSession(SimAccount &account, const nlohmann::ordered_json &body,
                                       const QString &ip, const QString &userAgent,
                                       SimSession **out);
    SimSession *sessionByAccess(const QString &token);
    SimSession *sessionByRefresh(const QString &token);
    SimSession *session(const QString &id);
    QList<SimSession *> sessionsOf(const QString &accountId);
    SimSession *rotate(SimSession &session);
    void revokeSession(QString id);
    void expireAccessToken(const QString &accessToken);
    nlohmann::ordered_json sessionJson(const SimSession &session) const;

    // Signup proof
    QString issueChallenge();
    std::optional<Refusal> checkSignupProof(const nlohmann::ordered_json &body, bool *proven);
    bool takeTrialFor(const QString &hwId);

    // One-time codes, QR, hand-off
    std::optional<Refusal> requestLoginCode(const QString &email);
    std::optional<Refusal> verifyLoginCode(const QString &email, const QString &code);
    QString lastLoginCode(const QString &email) const;
    void recordMail(const QString &email, const QString &kind, const QString &code);
    const QList<OutboxMail> &outbox() const { return m_outbox; }
    QHash<QString, SimQrLogin> &qrLogins() { return m_qr; }
    // Counts one QR start for `key`; false when the per-minute limit is used up.
    bool allowQrStart(const QString &key);
    QHash<QString, SimHandoff> &handoffs() { return m_handoffs; }
    QHash<QString, QString> &telegramTokens() { return m_telegramTokens; }

    // Nodes, locations, configuration
    QList<SimNode> &nodes() { return m_nodes; }
    QList<SimNode> nodesFor(const SimAccount &account, const Selection &selection) const;
    nlohmann::ordered_json configDocument(const SimAccount &account,
                                          const Selection &selection) const;
    // The signed configuration text; "" when the document could not be signed.
    std::string signedConfig(const SimAccount &account, const Selection &selection) const;
    nlohmann::ordered_json locationsJson(const QString &section) const;
    nlohmann::ordered_json meJson(const SimAccount &account) const;

    // Promo codes
    QMap<QString, SimPromo> &promos() { return m_promos; }

    // Support, announcements, brand, updates, connect-error reports
    QList<SimTicket> &tickets() { return m_tickets; }
    int nextTicketNumber() { return ++m_ticketNumber; }
    QList<SimAnnouncement> &announcements() { return m_announcements; }
    QHash<QString, QSet<QString>> &dismissedAnnouncements() { return m_dismissed; }
    nlohmann::ordered_json &brand() { return m_brand; }
    QHash<QString, nlohmann::ordered_json> &updates() { return m_updates; }
    QList<nlohmann::ordered_json> &clientErrors() { return m_clientErrors; }

    static QString randomToken(int bytes = 32);
    static QString isoTime(const QDateTime &t);

private:
    SimSecretHash hashSecret(const QString &secret) const;
    bool checkSecret(const SimSecretHash &stored, const QString &secret) const;

    Settings m_settings;
    std::function<QDateTime()> m_clock;
    QMap<QString, SimAccount> m_accounts;
    QMap<QString, SimSession> m_sessions;
    QHash<QString, QDateTime> m_challenges; // nonce -> expiry; removed when used
    QSet<QString> m_trialDevices;
    QHash<QString, SimLoginCode> m_loginCodes;
    QList<OutboxMail> m_outbox;
    QHash<QString, SimQrLogin> m_qr;
    QHash<QString, QList<QDateTime>> m_qrStarts;
    QHash<QString, SimHandoff> m_handoffs;
    QHash<QString, QString> m_telegramTokens;
    QList<SimNode> m_nodes;
    QMap<QString, SimPromo> m_promos;
    QList<SimTicket> m_tickets;
    int m_ticketNumber = 1000;
    QList<SimAnnouncement> m_announcements;
    QHash<QString, QSet<QString>> m_dismissed;
    nlohmann::ordered_json m_brand = nlohmann::ordered_json::object();
    QHash<QString, nlohmann::ordered_json> m_updates;
    QList<nlohmann::ordered_json> m_clientErrors;
    quint64 m_serial = 0;
};
