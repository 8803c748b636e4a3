/*
 * Plain value types for what the simulator stores, with hardly any behaviour of their own. Records
 * point to one another by string id instead of by pointer: a session names its account and device,
 * a payment its subscription, a usage record its node. Devices, subscriptions, payments and usage
 * sit inside SimAccount and go when it goes. Sessions, tickets and handoffs only carry an account
 * id, so they have to be removed separately when an account is deleted.
 */
#pragma once

// The simulator's stored data: plain records held by SimState.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

// An empty hash means that no secret was set, and `SimState::checkSecret` then refuses any input.
struct SimSecretHash
{
    QByteArray salt;
    QByteArray hash;
    bool isSet() const { return !hash.isEmpty(); }
};

struct SimNode
{
    QString id;
    QString host; // "127.0.0.1:port" of a loopback listener the simulator opens
    QString hostname;
    QString country;
    QString region;
    QString city;
    QString coverSni;
    int score = 0;
    QString jurisdiction;
    QString section = QStringLiteral("public"); // "public" or "personal"
    bool trafficLogEnabled = false;
    int trafficLogRetentionDays = 0;
};

struct SimDevice
{
    QString id;   // the id the device list shows
    // May be empty when the client sent none; such a device is not recognised at the next sign-in.
    QString hwId; // the client's device_id
    QString name;
    QString platform;
    QDateTime createdAt;
    QDateTime lastSeen;
};

struct SimSession
{
    QString id;
    QString accountId;
    QString deviceId; // SimDevice::id
    QString deviceLabel;
    QString ipAddress;
    QString userAgent;
    QDateTime createdAt;
    QDateTime lastUsedAt;
    QString accessToken;
    // The token is valid only before this moment, not at it.
    QDateTime accessExpiresAt;
    QString refreshToken;
    QDateTime refreshExpiresAt;
};

struct SimSubscription
{
    QString id;
    QString planCode;
    QString status;
    QString provider;
    QDateTime startAt;
    QDateTime endAt;
    bool autoRenew = false;
    int cycleMonths = 1;
    QDateTime cancelledAt;
};

struct SimPayment
{
    QString id;
    QString subscriptionId;
    QString provider;
    // Whole cents avoid rounding: 499 is 4.99 in `currency`.
    qint64 amountCents = 0;
    QString currency;
    QString status;
    QDateTime createdAt;
};

struct SimUsageRecord
{
    QDateTime at;
    QString nodeId;
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;
    int connections = 0;
};

struct SimAccount
{
    QString id;
    QString email;
    SimSecretHash password;
    bool emailVerified = false;
    QString accountNumber;
    SimSecretHash passphrase;
    QString oauthProvider;
    // "free" alone gives no access to nodes; a running trial does, without changing this value.
    QString plan = QStringLiteral("free");
    QDateTime trialEndsAt; // null: no trial
    int deviceLimit = 5;
    QString tunnelUserId;
    QString tunnelPsk;
    QString referralCode;
    QString referredBy; // account id of the referrer
    QString telegramUsername;
    QString telegramFirstName;
    nlohmann::ordered_json policy; // override_profile, disabled, overlay, routing_mode
    QList<SimDevice> devices;
    QList<SimSubscription> subscriptions;
    QList<SimPayment> payments;
    QList<SimUsageRecord> usage;
    QSet<QString> redeemedPromos;
    QDateTime createdAt;
    // Becomes `issued_at` in the configuration document. Change it through `touchConfig`, which
    // keeps it strictly increasing.
    QDateTime configIssuedAt;
};

struct SimPromo
{
    QString code;
    QString plan;
    int benefitDays = 0;
    QDateTime expiresAt; // null: never
    int maxUses = -1;
    int uses = 0;
};

// Kept per email address, and it outlives its code: a used code is cleared while `requests` stays
// for the rate limit. An empty code means there is nothing to verify.
struct SimLoginCode
{
    QString code;
    QDateTime expiresAt;
    // Counts wrong entries for the present code and starts at zero again with each new one.
    int attempts = 0;
    QList<QDateTime> requests; // for the request rate limit
};

struct SimQrLogin
{
    enum class State
    {
        Pending,
        Approved,
        Rejected,
        Consumed
    };
    QString nonce;
    nlohmann::ordered_json identity;
    QString deviceLabel;
    QDateTime expiresAt;
    State state = State::Pending;
    QString sessionId;
};

struct SimHandoff
{
    QString nonce;
    QString accountId;
    QString returnTo;
    QDateTime expiresAt;
    bool used = false;
};

struct SimTicketMessage
{
    QString id;
    QString authorType; // "user", "operator", "system"
    QString body;
    QDateTime createdAt;
};

struct SimTicket
{
    QString id;
    int number = 0;
    // Empty for an anonymous ticket, so it shows up in no account's list.
    QString accountId;
    QString subject;
    QString category;
    QString status = QStringLiteral("open");
    QDateTime updatedAt;
    nlohmann::ordered_json context;
    QString logs;
    QList<SimTicketMessage> messages;
    // A number of messages, not a flag; set to zero when the user opens the ticket.
    int unreadForUser = 0;
};

struct SimAnnouncement
{
    QString id;
    QString style = QStringLiteral("info");
    QString title;
    QString body;
    QString ctaUrl;
    QString ctaLabel;
    bool dismissible = true;
    QString locale; // "" for every language
};
