// Billing, devices, sessions, sign-in methods, usage, promo codes, referrals and Telegram.
#include "sim_api.h"

#include "sim_api_helpers.h"

#include <algorithm>

using nlohmann::ordered_json;
using namespace SimApiHelpers;

namespace {

// An unset time is sent as JSON null, so a client can tell "never happened" from a real date.
ordered_json timeOrNull(const QDateTime &t)
{
    return t.isValid() ? ordered_json(SimState::isoTime(t).toStdString()) : ordered_json(nullptr);
}

// Returns 0 for anything but the four exact spellings, and the usage handlers turn that into a
// 400. No period is assumed by default.
int periodDays(const QString &period)
{
    if (period == u"1d")
        return 1;
    if (period == u"7d")
        return 7;
    if (period == u"30d")
        return 30;
    if (period == u"90d")
        return 90;
    return 0;
}

} // namespace

// Handlers that take ses use it and its account unchecked, relying on the authenticated flag given
// to add. The referral preview is the one route registered with false, and it leaves its session
// parameter unnamed.
void SimApi::addManagementRoutes()
{
    add("GET", "/v1/me/billing/subscription", true,
        [this](const SimRequest &, auto, SimSession *ses) {
            // Starting from an array, not a null value, makes an account without subscriptions
            // answer with [].
            ordered_json subs = ordered_json::array();
            for (const SimSubscription &sub : m_state.account(ses->accountId)->subscriptions)
                subs.push_back({{"id", s(sub.id)},
                                {"plan_code", s(sub.planCode)},
                                {"status", s(sub.status)},
                                {"provider", s(sub.provider)},
                                {"start_at", s(SimState::isoTime(sub.startAt))},
                                {"end_at", s(SimState::isoTime(sub.endAt))},
                                {"auto_renew", sub.autoRenew},
                                {"cycle_months", sub.cycleMonths},
                                {"cancelled_at", timeOrNull(sub.cancelledAt)}});
            return SimResponse::json(200, {{"subscriptions", subs}});
        });

    add("GET", "/v1/me/billing/payments", true, [this](const SimRequest &, auto, SimSession *ses) {
        ordered_json payments = ordered_json::array();
        for (const SimPayment &p : m_state.account(ses->accountId)->payments)
            payments.push_back({{"id", s(p.id)},
                                {"subscription_id", s(p.subscriptionId)},
                                {"provider", s(p.provider)},
                                {"amount_cents", p.amountCents},
                                {"currency", s(p.currency)},
                                {"status", s(p.status)},
                                {"created_at", s(SimState::isoTime(p.createdAt))}});
        return SimResponse::json(200, {{"payments", payments}});
    });

    add("GET", "/v1/me/devices", true, [this](const SimRequest &, auto, SimSession *ses) {
        ordered_json devices = ordered_json::array();
        for (const SimDevice &d : m_state.account(ses->accountId)->devices)
            devices.push_back({{"id", s(d.id)},
                               {"name", s(d.name)},
                               {"platform", s(d.platform)},
                               {"last_seen", s(SimState::isoTime(d.lastSeen))},
                               {"created_at", s(SimState::isoTime(d.createdAt))}});
        return SimResponse::json(200, {{"devices", devices}});
    });

    add("DELETE", "/v1/me/devices/{id}", true,
        [this](const SimRequest &, const QStringList &params, SimSession *ses) {
            SimAccount *account = m_state.account(ses->accountId);
            // Only the caller's own devices are searched, so the id of another account's device
            // gives the same 404 as an unknown id.
            const auto it = std::find_if(account->devices.begin(), account->devices.end(),
                                         [&](const SimDevice &d) { return d.id == params[0]; });
            if (it == account->devices.end())
                return SimResponse::error(404, "device_not_found");
            // The id is copied first because erase invalidates the iterator, and the loop below
            // still needs it to find the sessions.
            const QString deviceId = it->id;
            account->devices.erase(it);
            // Removing a device signs it out.
            for (SimSession *session : m_state.sessionsOf(account->id)) {
                // The session making this request can be among those revoked, so ses is not read
                // after the loop.
                if (session->deviceId == deviceId)
                    m_state.revokeSession(session->id);
            }
            return SimResponse::empty(204);
        });

    add("GET", "/v1/me/sessions", true, [this](const SimRequest &, auto, SimSession *ses) {
        ordered_json sessions = ordered_json::array();
        // expires_at reports refreshExpiresAt, last_used_at is null while the session has no valid
        // time of use, and current marks the session that sent this request.
        for (const SimSession *x : m_state.sessionsOf(ses->accountId))
            sessions.push_back({{"id", s(x->id)},
                                {"device_label", s(x->deviceLabel)},
                                {"ip_address", s(x->ipAddress)},
                                {"user_agent", s(x->userAgent)},
                                {"created_at", s(SimState::isoTime(x->createdAt))},
                                {"expires_at", s(SimState::isoTime(x->refreshExpiresAt))},
                                {"last_used_at", timeOrNull(x->lastUsedAt)},
                                {"current", x->id == ses->id}});
        return SimResponse::json(200, {{"sessions", sessions}});
    });

    add("DELETE", "/v1/me/sessions/{id}", true,
        [this](const SimRequest &, const QStringList &params, SimSession *ses) {
            SimSession *target = m_state.session(params[0]);
            // A session of another account is answered like one that does not exist, so the caller
            // cannot tell the two apart.
            if (!target || target->accountId != ses->accountId)
                return SimResponse::error(404, "session_not_found");
            // The target may be the caller's own session, which makes this a sign-out. Neither
            // target nor ses is read afterwards.
            m_state.revokeSession(target->id);
            return SimResponse::empty(204);
        });

    add("POST", "/v1/me/auth/email", true, [this](const SimRequest &r, auto, SimSession *ses) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // Only the address is trimmed. Spaces in the password are kept and count towards its
        // length.
        const QString email = str(*body, "email").trimmed();
        const QString password = str(*body, "password");
        if (!plausibleEmail(email))
            return SimResponse::error(400, "invalid_input", "the e-mail address is not valid");
        if (password.size() < 8)
            return SimResponse::error(400, "weak_password",
                                      "the password must have at least 8 characters");
        SimAccount *account = m_state.account(ses->accountId);
        // A match with the caller's own account is allowed, so the same address can be sent again
        // to set a new password. Only an address held by another account is a conflict.
        if (SimAccount *other = m_state.accountByEmail(email); other && other != account)
            return SimResponse::error(409, "email_taken", "an account with this e-mail exists");
        // All checks come before this first write, so a refused request leaves the address and
        // password as they were.
        account->email = email;
        // Verification starts over on every successful call, even when the address is unchanged,
        // and a verification mail with a fresh token is recorded below.
        account->emailVerified = false;
        m_state.setPassword(*account, password);
        m_state.recordMail(email, QStringLiteral("verification"), SimState::randomToken(12));
        return SimResponse::empty(204);
    });

    add("DELETE", "/v1/me/auth/email", true, [this](const SimRequest &, auto, SimSession *ses) {
        SimAccount *account = m_state.account(ses->accountId);
        // Removing the address also removes the password, so a passphrase or an OAuth provider
        // must remain. An account with only e-mail and password gets the 409.
        if (!account->passphrase.isSet() && account->oauthProvider.isEmpty())
            return SimResponse::error(409, "last_auth_method",
                                      "the account needs another sign-in method first");
        account->email.clear();
        account->emailVerified = false;
        // The password has to go together with the address, because the passphrase removal below
        // takes a set password as proof that another sign-in method remains.
        account->password = {};
        return SimResponse::empty(204);
    });

    add("POST", "/v1/me/auth/passphrase", true, [this](const SimRequest &, auto, SimSession *ses) {
        SimAccount *account = m_state.account(ses->accountId);
        // There is no check for an existing passphrase, so each call assigns again. The text is
        // returned together with the account number.
        const QString passphrase = m_state.assignPassphrase(*account);
        return SimResponse::json(
            200, {{"passphrase", s(passphrase)}, {"account_number", s(account->accountNumber)}});
    });

    add("DELETE", "/v1/me/auth/passphrase", true,
        [this](const SimRequest &, auto, SimSession *ses) {
            SimAccount *account = m_state.account(ses->accountId);
            // The counterpart of the e-mail removal: a password or an OAuth provider must remain.
            // The test is on the password, so an address alone does not count as a sign-in method.
            if (!account->password.isSet() && account->oauthProvider.isEmpty())
                return SimResponse::error(409, "last_auth_method",
                                          "the account needs another sign-in method first");
            account->passphrase = {};
            return SimResponse::empty(204);
        });

    // Selects the records newer than now minus days; one exactly 7 days old is outside a 7d
    // window. The result points into account.usage, so it must not outlive the account or a change
    // to that list. The handlers below capture this lambda by copy because it is a local that ends
    // when addManagementRoutes returns.
    const auto usageRows = [this](const SimAccount &account, int days) {
        const QDateTime from = m_state.now().addDays(-days);
        QList<const SimUsageRecord *> rows;
        for (const SimUsageRecord &u : account.usage) {
            if (u.at > from)
                rows.append(&u);
        }
        return rows;
    };

    add("GET", "/v1/me/usage", true, [this, usageRows](const SimRequest &r, auto, SimSession *ses) {
        const QString period = r.queryItem(QStringLiteral("period"));
        const int days = periodDays(period);
        if (days == 0)
            return SimResponse::error(400, "invalid_period", "period is one of 1d, 7d, 30d, 90d");
        const SimAccount *account = m_state.account(ses->accountId);
        // One point per day (per hour for a single day), oldest first.
        const int buckets = days == 1 ? 24 : days;
        // One day gives 24 buckets of 3600 seconds, and longer periods give one bucket of 86400
        // seconds per day, so buckets times bucketSecs spans the whole period.
        const qint64 bucketSecs = days == 1 ? 3600 : 86400;
        const QDateTime end = m_state.now();
        QList<qint64> bytes(buckets, 0);
        qint64 total = 0;
        for (const SimUsageRecord *u : usageRows(*account, days)) {
            const qint64 age = u->at.secsTo(end);
            // Age is counted back from the newest bucket, which is the last one. For 7d, a record
            // 30 hours old has age 108000, 108000 / 86400 is 1, and the index is 7 - 1 - 1 = 5.
            const int index = buckets - 1 - int(age / bucketSecs);
            // Guards the array against ages outside the window. With 24 buckets, a record stamped
            // two hours ahead of end gives index 25 and is left out of the series, though the
            // total still counts it.
            if (index >= 0 && index < buckets)
                bytes[index] += u->bytesUp + u->bytesDown;
            total += u->bytesUp + u->bytesDown;
        }
        ordered_json series = ordered_json::array();
        // Empty buckets are sent as zero, so the series has a fixed length. Each ts is the newest
        // moment of its bucket: for 1d, point 0 is 23 hours before end and point 23 is end itself.
        for (int i = 0; i < buckets; ++i)
            series.push_back(
                {{"ts", s(SimState::isoTime(end.addSecs(-(buckets - 1 - i) * bucketSecs)))},
                 {"bytes", bytes[i]}});
        // quota_remaining is not a byte count here: it is -1 for an account with access and 0 for
        // one without.
        return SimResponse::json(200, {{"period", s(period)},
                                       {"total_bytes", total},
                                       {"quota_remaining", m_state.hasAccess(*account) ? -1 : 0},
                                       {"plan", s(account->plan)},
                                       {"series", series}});
    });

    add("GET", "/v1/me/usage/by-node", true,
        [this, usageRows](const SimRequest &r, auto, SimSession *ses) {
            const int days = periodDays(r.queryItem(QStringLiteral("period")));
            if (days == 0)
                return SimResponse::error(400, "invalid_period",
                                          "period is one of 1d, 7d, 30d, 90d");
            // Running totals for one node. The zero defaults matter, because the map creates an
            // entry on first use and the loop then adds to it.
            struct Sum
            {
                qint64 up = 0, down = 0;
                int connections = 0;
                QDateTime last;
            };
            QMap<QString, Sum> sums;
            // QMap iterates in key order, so this list keeps the order in which nodes first appear
            // in the usage records.
            QStringList order;
            for (const SimUsageRecord *u : usageRows(*m_state.account(ses->accountId), days)) {
                // This test must come before sums[...] below, which inserts the node and would
                // make contains true for every record.
                if (!sums.contains(u->nodeId))
                    order << u->nodeId;
                Sum &sum = sums[u->nodeId];
                sum.up += u->bytesUp;
                sum.down += u->bytesDown;
                sum.connections += u->connections;
                // Keeps the latest time whatever order the records come in. A new entry has an
                // invalid time, so its first record always sets it.
                if (!sum.last.isValid() || u->at > sum.last)
                    sum.last = u->at;
            }
            ordered_json rows = ordered_json::array();
            for (const QString &nodeId : order) {
                const Sum &sum = sums[nodeId];
                // Both stay empty when no current node has this id, and the row is still sent so
                // that its traffic is not lost from the answer.
                QString hostname, region;
                for (const SimNode &n : m_state.nodes()) {
                    if (n.id == nodeId) {
                        hostname = n.hostname;
                        region = n.country;
                    }
                }
                rows.push_back({{"node_id", s(nodeId)},
                                {"hostname", s(hostname)},
                                {"region", s(region)},
                                {"bytes_up", sum.up},
                                {"bytes_down", sum.down},
                                {"connections", sum.connections},
                                {"last_seen", s(SimState::isoTime(sum.last))}});
            }
            return SimResponse::json(200, {{"rows", rows}});
        });

    add("POST", "/v1/me/promo/redeem", true, [this](const SimRequest &r, auto, SimSession *ses) {
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        // The code is normalised before the lookup, so " spring10 " is looked up as "SPRING10".
        // The same form is stored in redeemedPromos, which makes the repeat check independent of
        // letter case.
        const QString code = str(*body, "code").trimmed().toUpper();
        if (code.isEmpty() || code.size() > 64)
            return SimResponse::error(400, "promo_invalid", "the code is not valid");
        auto it = m_state.promos().find(code);
        if (it == m_state.promos().end())
            return SimResponse::error(404, "promo_not_found", "no such code");
        SimAccount *account = m_state.account(ses->accountId);
        // This is tested before expiry and use limits, so an account that already redeemed a code
        // gets the 409 even after the code has run out.
        if (account->redeemedPromos.contains(code))
            return SimResponse::error(409, "promo_already_used", "the code was used already");
        // An invalid expiresAt means no expiry and a negative maxUses means no limit. With maxUses
        // 3 the fourth redemption is refused, and with 0 even the first is. A code is already
        // expired at the exact moment of expiresAt.
        if ((it->expiresAt.isValid() && it->expiresAt <= m_state.now()) ||
            (it->maxUses >= 0 && it->uses >= it->maxUses))
            return SimResponse::error(410, "promo_unavailable", "the code is no longer available");
        // The shared counter and the account's own record change together, and only after every
        // refusal has been ruled out, so a failed attempt uses nothing up.
        ++it->uses;
        account->redeemedPromos.insert(code);
        // The benefit runs from the end of the current access, or from now.
        QDateTime from = m_state.now();
        // Finds the latest end among active subscriptions; expired or inactive ones do not move
        // it. With 10 days left and a benefit of 30 days, the new subscription ends 40 days from
        // now. With none left, it ends in 30.
        for (const SimSubscription &sub : std::as_const(account->subscriptions)) {
            if (sub.status == u"active" && sub.endAt > from)
                from = sub.endAt;
        }
        SimSubscription sub;
        sub.id = QStringLiteral("sub_") + SimState::randomToken(6);
        sub.planCode = it->plan;
        sub.status = QStringLiteral("active");
        sub.provider = QStringLiteral("promo");
        // The start is now even when the end is counted from a later date, so the new subscription
        // can overlap the one it extends.
        sub.startAt = m_state.now();
        sub.endAt = from.addDays(it->benefitDays);
        sub.cycleMonths = 1;
        account->subscriptions.append(sub);
        // The plans must be compared before the assignment below. A redemption that only adds time
        // to the same plan leaves the configuration untouched.
        const bool planChanged = account->plan != it->plan;
        account->plan = it->plan;
        if (planChanged)
            m_state.touchConfig(*account);
        return SimResponse::json(200, {{"plan", s(it->plan)},
                                       {"benefit_days", it->benefitDays},
                                       {"benefit_expires_at", s(SimState::isoTime(sub.endAt))}});
    });

    add("GET", "/v1/referrals/preview/{code}", false,
        [this](const SimRequest &, const QStringList &params, auto) {
            // The switch is tested before the code, so while referrals are off known and unknown
            // codes get the same 503.
            if (!m_state.settings().referralsAvailable)
                return SimResponse::error(503, "referral_unavailable");
            if (!m_state.accountByReferralCode(params[0]))
                return SimResponse::error(404, "referral_not_found", "no such invite code");
            // Both fields state the same discount, the same for every code: 1500 basis points /
            // 100 = 15.0 percent.
            return SimResponse::json(200, {{"discount_bps", 1500}, {"discount_pct", 15.0}});
        });

    add("GET", "/v1/me/referrals", true, [this](const SimRequest &, auto, SimSession *ses) {
        const SimAccount *account = m_state.account(ses->accountId);
        ordered_json invited = ordered_json::array();
        int pending = 0, granted = 0;
        // The link is stored on the invited account, in referredBy, so finding the invited ones
        // means going through all accounts.
        for (SimAccount *other : m_state.accounts()) {
            if (other->referredBy != account->id)
                continue;
            // One payment record is enough to move the invitation from pending to granted, and the
            // reward fields below follow the same flag.
            const bool paid = !other->payments.isEmpty();
            (paid ? granted : pending) += 1;
            QString masked = other->email;
            if (const qsizetype at = masked.indexOf(QLatin1Char('@')); at > 1)
                masked = masked.left(1) + QStringLiteral("***") + masked.mid(at);
            invited.push_back({{"email", s(masked)},
                               {"created_at", s(SimState::isoTime(other->createdAt))},
                               {"email_verified", other->emailVerified},
                               {"reward_status", paid ? "granted" : "pending"},
                               {"reward_amount", paid ? 7 : 0}});
        }
        return SimResponse::json(200, {{"referral_code", s(account->referralCode)},
                                       {"invited", invited},
                                       {"invited_count", int(invited.size())},
                                       {"pending_rewards", pending},
                                       {"granted_rewards", granted}});
    });

    add("POST", "/v1/me/referral", true, [this](const SimRequest &r, auto, SimSession *ses) {
        if (!m_state.settings().referralsAvailable)
            return SimResponse::error(503, "referral_unavailable");
        SimResponse refusal;
        const auto body = objectBody(r, &refusal);
        if (!body)
            return refusal;
        const QString code = str(*body, "code").trimmed().toUpper();
        SimAccount *account = m_state.account(ses->accountId);
        // The account's own code is refused before the lookup, which would otherwise find the
        // account itself and make it its own referrer.
        if (code.isEmpty() || code == account->referralCode)
            return SimResponse::error(400, "referral_invalid", "the invite code is not valid");
        SimAccount *referrer = m_state.accountByReferralCode(code);
        if (!referrer)
            return SimResponse::error(404, "referral_not_found", "no such invite code");
        // The first invite code stays: a second one is refused even if it is the same code again.
        if (!account->referredBy.isEmpty())
            return SimResponse::error(409, "already_attributed", "an invite code is already set");
        if (!account->payments.isEmpty())
            return SimResponse::error(409, "already_paid", "invite codes apply before paying");
        // The referrer's id is stored, not the code, because the referral list above compares
        // referredBy with account ids.
        account->referredBy = referrer->id;
        return SimResponse::empty(204);
    });

    add("POST", "/v1/me/telegram/link", true, [this](const SimRequest &, auto, SimSession *ses) {
        if (!m_state.settings().telegramAvailable)
            return SimResponse::error(503, "telegram_unavailable");
        const QString token = SimState::randomToken(16);
        // The token is tied to the account before the link goes out, so following the link can be
        // traced back to this account. Each call adds a new token and leaves earlier ones in
        // place.
        m_state.telegramTokens().insert(token, ses->accountId);
        // A loopback stand-in for the bot's deep link; tests complete it over the control API.
        const QString link =
            m_state.settings().linkBase + QStringLiteral("/telegram/start?token=") + token;
        return SimResponse::json(200, {{"deep_link", s(link)}});
    });

    add("GET", "/v1/me/telegram", true, [this](const SimRequest &, auto, SimSession *ses) {
        const SimAccount *account = m_state.account(ses->accountId);
        // The username alone decides whether the account counts as linked. While it is empty both
        // name fields are null, not empty strings.
        const bool linked = !account->telegramUsername.isEmpty();
        return SimResponse::json(
            200, {{"linked", linked},
                  {"available", m_state.settings().telegramAvailable},
                  {"username",
                   linked ? ordered_json(s(account->telegramUsername)) : ordered_json(nullptr)},
                  {"first_name",
                   linked ? ordered_json(s(account->telegramFirstName)) : ordered_json(nullptr)}});
    });
}
