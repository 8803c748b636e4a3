/*
 * Holds the personal rules, list names and routing mode in memory and keeps the split tunnel and
 * the stored copy in step with them. Rule edits change m_rules first and then go through
 * commitEdit(), which notifies, mirrors and saves to the account or to the device. attachAccount()
 * compares the session with the one seen before and starts a sign-out wipe, a sign-in
 * reconciliation or the adoption of a newer cached configuration. Device data carries an owner
 * stamp, which decides whether the next account may claim it.
 */
#include "routing/policy_provider.h"

#include "platform/preference_store.h"
#include "routing/device_policy_scope.h"
#include "routing/policy_account.h"
#include "routing/split_tunnel_provider.h"
#include "util/async.h"
#include "util/shared_outcome.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// Holds a string list with one PersonalRule::toJson() text per rule.
const QString kRules = QStringLiteral("policy_personal_rules_v1");
const QString kLists = QStringLiteral("policy_user_lists");

QString normalised(const QString &value)
{
    return value.trimmed().toLower();
}

// The preference's overlay and routing mode; a present overlay that is not an array fails. A
// null overlay means the account keeps none, so nothing: the device rules stay in force.
std::optional<std::pair<QList<PersonalRule>, QString>>
readPolicyPref(const std::optional<Json> &pref)
{
    // A missing preference counts as an empty one: the caller gets no rules and no mode, and does
    // not fall back to the device rules as it does for a null overlay.
    if (!pref || !pref->is_object())
        return std::pair<QList<PersonalRule>, QString>{};
    QList<PersonalRule> rules;
    if (const auto overlay = pref->find("overlay"); overlay != pref->end()) {
        if (overlay->is_null())
            return std::nullopt;
        if (!overlay->is_array())
            throw std::runtime_error("the policy overlay is not a list");
        rules = parseOverlay(*overlay);
    }
    QString mode;
    if (const auto m = pref->find("routing_mode"); m != pref->end() && m->is_string())
        mode = QString::fromStdString(m->get<std::string>());
    return std::pair{rules, mode};
}

bool sameRules(const QList<PersonalRule> &a, const QList<PersonalRule> &b)
{
    // Rules are compared position by position, so the same rules in another order count as
    // different. The type is not compared.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PersonalRule &x, const PersonalRule &y) {
                          return x.domain == y.domain && x.action == y.action && x.list == y.list;
                      });
}

// Names differing only in letter case count as the same list.
bool listNameTaken(const QStringList &names, const QString &name)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &existing) {
        return existing.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void logFailure(const QString &what)
{
    // Reads the exception being handled, so this must be called from inside a catch block.
    logDetachedFailure(what, describeException(std::current_exception()));
}

} // namespace

bool isDirectAll(const QString &mode)
{
    return mode == u"direct_all" || mode == u"include";
}

PolicyProvider::PolicyProvider(PreferenceStore &preferences, PolicyTimings timings, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_timings(timings)
{
    m_poll.setInterval(m_timings.statusPoll);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        // A status call that hangs holds a worker; a tick per interval on top of it would fill
        // the pool until connects and disconnects wait behind them.
        if (m_pollInFlight)
            return;
        // A QCoro task runs at the call up to its first wait, so m_pollInFlight is already set
        // when this returns to the timer.
        startDetached(pollStatus(), QStringLiteral("[policy] status poll"));
    });
}

QCoro::Task<void> PolicyProvider::pollStatus()
{
    QPointer<PolicyProvider> self(this);
    m_pollInFlight = true;
    // The failure is held back so that the flag is cleared on both paths before it is passed on. A
    // flag left set would make each later tick return early.
    std::exception_ptr failure;
    try {
        auto refreshing = refresh();
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The holder may have been destroyed during the refresh, and the flag is its member.
    if (self)
        m_pollInFlight = false;
    if (failure)
        std::rethrow_exception(failure);
}

PolicyProvider::~PolicyProvider() = default;

void PolicyProvider::dispose()
{
    // This stops further ticks; a refresh already running goes on to its end.
    m_poll.stop();
}

// ------------------------------------------------------------------ storage and ownership

bool PolicyProvider::serverBacked() const
{
    // Both are needed: this answer decides whether savePersonal() writes to the account and
    // whether loadPersonal() asks it.
    return m_account && m_account->hasSession() && m_account->hasService();
}

// Has three kinds of answer that callers must keep apart: nothing while the owner is unknown, ""
// when signed out, and otherwise the account id.
std::optional<QString> PolicyProvider::ownerId() const
{
    if (!m_account)
        return std::nullopt;
    if (!m_account->hasSession())
        return QString();
    if (const QString id = m_account->meAccountId(); !id.isEmpty())
        return id;
    // The account record may not have arrived yet, so the cached configuration is the second
    // source of the id.
    const std::optional<Json> config = m_account->serverConfig();
    if (config && config->is_object()) {
        const auto id = config->find("account_id");
        if (id != config->end() && id->is_string() && !id->get<std::string>().empty())
            return QString::fromStdString(id->get<std::string>());
    }
    return std::nullopt;
}

void PolicyProvider::stampOwner()
{
    // While the owner is unknown, the earlier stamp stays as it is.
    if (const auto owner = ownerId())
        DevicePolicyScope::writeOwner(m_preferences, *owner);
}

QList<PersonalRule> PolicyProvider::deviceRules() const
{
    QList<PersonalRule> rules;
    for (const QString &text : m_preferences.stringList(kRules).value_or(QStringList{})) {
        // An unreadable entry is skipped so that it does not cost the user the remaining rules.
        if (auto rule = PersonalRule::fromJson(text))
            rules.append(std::move(*rule));
    }
    return rules;
}

QCoro::Task<void> PolicyProvider::savePersonal()
{
    if (serverBacked()) {
        // One write in flight; a save asked for meanwhile rides on the next one, which sends
        // the state of its own moment, so writes never overtake each other.
        if (!m_nextUpload)
            m_nextUpload.emplace();
        // The copy must be taken before uploadRounds() is called, because that starts at once and
        // resets m_nextUpload. Copies share one outcome, which is how the upload loop wakes this
        // caller.
        const SharedOutcome<void> round = *m_nextUpload;
        if (!m_uploading)
            startDetached(uploadRounds(), QStringLiteral("[policy] saving to the account"));
        co_await round;
        co_return;
    }
    QStringList texts;
    for (const PersonalRule &rule : std::as_const(m_rules))
        texts.append(rule.toJson());
    m_preferences.setValueOrThrow(kRules, texts);
    // Reached only when the write above did not throw, so the stamp never covers rules that failed
    // to be stored.
    stampOwner();
}

QCoro::Task<void> PolicyProvider::uploadRounds()
{
    QPointer<PolicyProvider> self(this);
    // Set before the first wait, so a save arriving during the upload joins a round instead of
    // starting a second loop.
    m_uploading = true;
    while (m_nextUpload) {
        SharedOutcome<void> round = *m_nextUpload;
        // Emptying the slot closes this round to newcomers. If edit A starts round one and edits B
        // and C arrive during its PUT, B and C share round two, and one further write serves both.
        m_nextUpload.reset();
        std::exception_ptr failure;
        try {
            if (!m_account)
                throw std::runtime_error("no account to save the rules to");
            PolicyAccount &account = *m_account;
            auto upload = account.savePolicyOverlay(uploadSource());
            co_await std::move(upload);
            // A configuration asked for before the write landed may still hold the old overlay.
            if (self && m_account)
                m_uploadedBeforeRequest = m_account->configRequestsStarted();
        } catch (...) {
            // The outcome is set outside the try block so that the waiting saves are answered on
            // success and on failure. A failed round does not end the loop; a round asked for
            // meanwhile still runs.
            failure = std::current_exception();
        }
        if (failure)
            round.setError(failure);
        else
            round.setValue();
        // Comes after the waiters are answered, since they need their result even when the holder
        // is gone. The loop condition and the flag below are members and must not be touched then.
        if (!self)
            co_return;
    }
    m_uploading = false;
}

std::function<PolicyAccount::Upload()> PolicyProvider::uploadSource()
{
    QPointer<PolicyProvider> self(this);
    // The owner is fixed when the round starts, while the returned function reads the session and
    // the rules when it is called.
    const std::optional<QString> owner = ownerId();
    return [self, owner] {
        // Rules read for one account never go out under another one's session.
        if (!self || !self->serverBacked())
            throw std::runtime_error("signed out before the rules were saved");
        const std::optional<QString> now = self->ownerId();
        if (owner && now && *owner != *now)
            throw std::runtime_error("the account changed before the rules were saved");
        // Edits made while the account's preference was being read are included here.
        return PolicyAccount::Upload{overlayOf(self->m_rules), self->m_routingMode};
    };
}

void PolicyProvider::saveListNames()
{
    QStringList names(m_listNames.begin(), m_listNames.end());
    // A QSet has no stable order, so sorting keeps the stored value the same for the same names.
    std::sort(names.begin(), names.end());
    m_preferences.setValueOrThrow(kLists, names);
}

void PolicyProvider::rememberList(const QString &list)
{
    // The default list "" is implied and is not stored as a name.
    if (list.isEmpty() || m_listNames.contains(list))
        return;
    m_listNames.insert(list);
    try {
        saveListNames();
    } catch (...) {
        // The failure is only logged because the rule being added carries the list name itself,
        // and userLists() also collects names from the rules.
        logFailure(QStringLiteral("[policy] saving the list names"));
    }
}

void PolicyProvider::startMirror()
{
    startDetached(mirrorToSplit(), QStringLiteral("[policy] mirror to the split tunnel"));
}

QCoro::Task<void> PolicyProvider::commitEdit(bool listNamesChanged)
{
    // Listeners hear of the edit before the slower steps. The caller has already changed m_rules,
    // and a failure below does not roll that back.
    notify();
    if (listNamesChanged)
        saveListNames();
    auto mirror = mirrorToSplit();
    co_await std::move(mirror);
    auto save = savePersonal();
    co_await std::move(save);
}

// ------------------------------------------------------------------ lifecycle

void PolicyProvider::attachSplitTunnel(SplitTunnelProvider *split)
{
    // Attaching the same holder again must not repeat the absorption and the mirror.
    if (split == m_split)
        return;
    m_split = split;
    if (absorbLegacySplitDomains()) {
        notify();
        startDetached(savePersonal(), QStringLiteral("[policy] saving absorbed split entries"));
        // Nobody is known yet to own what was just saved: let the first account claim it rather
        // than have it wiped as ownerless at that account's sign-in.
        try {
            if (!ownerId() && !DevicePolicyScope::readOwner(m_preferences))
                DevicePolicyScope::writeOwner(m_preferences, QString());
        } catch (...) {
            logFailure(QStringLiteral("[policy] stamping absorbed split entries"));
        }
    }
    // Runs even when nothing was absorbed, so that a newly attached split tunnel receives the
    // rules already held.
    startMirror();
}

bool PolicyProvider::absorbLegacySplitDomains()
{
    if (!m_split)
        return false;
    // Before the first load the stored rules are not in memory yet; the save below would
    // otherwise replace them with the absorbed entries alone.
    if (!m_loaded)
        m_rules = deviceRules();
    // Shared by both absorb calls below: an entry found among the domains and the addresses is
    // added once, as "domain_suffix". Rules match by value alone, whatever their list.
    QSet<QString> values;
    for (const PersonalRule &rule : std::as_const(m_rules))
        values.insert(rule.domain);
    bool appended = false;
    // Entries this holder mirrored there itself are rules already, or rules deleted since (on
    // this device or another): taking them back would revive them, as "bypass" whatever their
    // verdict was.
    const auto absorb = [&](const QStringList &entries, const QStringList &mirrored,
                            const QString &type) {
        for (const QString &entry : entries) {
            if (entry.trimmed().isEmpty() || values.contains(entry) || mirrored.contains(entry))
                continue;
            values.insert(entry);
            m_rules.append(PersonalRule{entry, QStringLiteral("bypass"), type, QString()});
            appended = true;
        }
    };
    absorb(m_split->rules().excludedDomains, m_split->mirroredDomains(),
           QStringLiteral("domain_suffix"));
    absorb(m_split->rules().excludedIPs, m_split->mirroredIPs(), QStringLiteral("ip_cidr"));
    return appended;
}

QCoro::Task<void> PolicyProvider::loadPersonal()
{
    // List names are read from the device even when the rules come from the account.
    const QStringList names = m_preferences.stringList(kLists).value_or(QStringList{});
    m_listNames = QSet<QString>(names.begin(), names.end());
    bool fromAccount = false;
    if (serverBacked()) {
        QPointer<PolicyProvider> self(this);
        try {
            auto fetch = m_account->fetchPolicyPref();
            const std::optional<Json> pref = co_await std::move(fetch);
            if (!self)
                co_return;
            // A null overlay gives nothing here, which leaves fromAccount false and leads to the
            // device rules.
            if (auto read = readPolicyPref(pref)) {
                m_rules = std::move(read->first);
                m_routingMode = std::move(read->second);
                fromAccount = true;
            }
        } catch (...) {
            // Falls back to the rules kept on the device.
        }
        if (!self)
            co_return;
    }
    // Covers a signed-out start, a failed request and an account that keeps no overlay.
    if (!fromAccount)
        m_rules = deviceRules();
    // From here on absorbLegacySplitDomains() takes m_rules as complete and does not read the
    // device rules again.
    m_loaded = true;
    notify();
    startMirror();
}

void PolicyProvider::attachAccount(PolicyAccount *account)
{
    m_account = account;
    const bool signedIn = account && account->hasSession();
    // Stores the new state and gives back the old one, so the wipe runs on the change from signed
    // in to signed out and not on a start without a session.
    const bool wasSignedIn = std::exchange(m_wasSignedIn, signedIn);
    if (wasSignedIn && !signedIn) {
        // Forgetting the owner makes the next sign-in reconcile again, even for the same account.
        m_reconciledOwner.reset();
        startDetached(wipeOnSignOut(), QStringLiteral("[policy] sign-out wipe"));
    }
    if (!signedIn)
        return;
    const std::optional<QString> owner = ownerId();
    // Each owner is reconciled once per sign-in. If three calls see an unknown owner, then "a1",
    // then "a1" again, the first does nothing, the second reconciles and the third adopts the
    // cached configuration.
    if (owner && !owner->isEmpty() && owner != m_reconciledOwner) {
        m_reconciledOwner = owner;
        startDetached(reconcileOnSignIn(*owner), QStringLiteral("[policy] sign-in reconciliation"));
        return;
    }
    // Before any reconciliation the cached overlay is not adopted, as it would replace device
    // rules that have not been merged yet.
    if (m_reconciledOwner)
        syncFromConfigBlob();
}

QCoro::Task<void> PolicyProvider::reconcileOnSignIn(QString owner)
{
    // The holder may go while the account answers; nothing of it is touched after that.
    QPointer<PolicyProvider> self(this);
    const bool claimable =
        DevicePolicyScope::claimableBy(DevicePolicyScope::readOwner(m_preferences), owner);
    if (!claimable) {
        // Memory is emptied and listeners are told before the first wait, so the previous owner's
        // rules leave the view at once.
        m_rules.clear();
        m_listNames.clear();
        notify();
        if (m_split) {
            auto reset = m_split->resetForAccountChange();
            co_await std::move(reset);
            if (!self)
                co_return;
        }
        // Must finish before the load, because loadPersonal() falls back to the device rules when
        // the account does not answer.
        auto clear = DevicePolicyScope::clearAll(m_preferences);
        co_await std::move(clear);
        if (!self)
            co_return;
        auto load = loadPersonal();
        co_await std::move(load);
        if (!self)
            co_return;
        DevicePolicyScope::writeOwner(m_preferences, owner);
        co_return;
    }

    // Set aside because loadPersonal() replaces m_rules with the account's rules.
    const QList<PersonalRule> kept = deviceRules();
    auto load = loadPersonal();
    co_await std::move(load);
    if (!self)
        co_return;
    DevicePolicyScope::writeOwner(m_preferences, owner);
    if (!serverBacked() || kept.isEmpty())
        co_return;
    // The account wins for a value both sides have. With "a.com" on the account and "a.com" and
    // "b.com" on the device, only "b.com" is appended, with its own verdict and list.
    QSet<QString> values;
    for (const PersonalRule &rule : std::as_const(m_rules))
        values.insert(rule.domain);
    bool appended = false;
    for (const PersonalRule &rule : kept) {
        if (values.contains(rule.domain))
            continue;
        values.insert(rule.domain);
        m_rules.append(rule);
        appended = true;
    }
    // Also taken when the load fell back to the device rules: their values are all present
    // already, and the stored copy stays for a later sign-in.
    if (!appended)
        co_return;
    notify();
    startMirror();
    bool uploaded = false;
    try {
        auto save = savePersonal();
        co_await std::move(save);
        uploaded = true;
    } catch (...) {
        // The device rules stay stored for the next reconciliation.
    }
    // Once the account has the merged rules, a device copy left behind would bring back, at the
    // next sign-in, rules deleted in the meantime.
    if (uploaded && self)
        (void)m_preferences.remove(kRules); // a failure leaves them for the next reconciliation
}

QCoro::Task<void> PolicyProvider::wipeOnSignOut()
{
    // Cleared before the first wait, so nothing of the old account is shown while the split tunnel
    // resets.
    m_rules.clear();
    m_routingMode.clear();
    m_listNames.clear();
    try {
        saveListNames();
    } catch (...) {
        // Logged instead of passed on, so the rest of the wipe still runs.
        logFailure(QStringLiteral("[policy] saving the list names"));
    }
    notify();
    if (m_split) {
        QPointer<PolicyProvider> self(this);
        auto reset = m_split->resetForAccountChange();
        co_await std::move(reset);
        if (!self)
            co_return;
    }
    auto clear = DevicePolicyScope::clearAll(m_preferences);
    co_await std::move(clear);
}

void PolicyProvider::syncFromConfigBlob()
{
    if (!serverBacked())
        return;
    // A configuration cached before the last write, or while one is on its way, holds an older
    // overlay than this holder: adopting it would undo the write.
    if (m_uploading || m_nextUpload)
        return;
    // If request 5 was the latest one started when the write landed, configurations from requests
    // up to 5 are ignored and one from request 6 is adopted. A configuration read from the
    // device's cache has number 0, so it is ignored after any successful write.
    if (m_uploadedBeforeRequest && m_account->serverConfigRequest() <= *m_uploadedBeforeRequest)
        return;
    const std::optional<Json> config = m_account->serverConfig();
    if (!config || !config->is_object())
        return;
    const auto overlay = config->find("policy_overlay");
    // A missing overlay leaves the rules alone, whereas an empty array is a real answer and clears
    // them.
    if (overlay == config->end() || !overlay->is_array())
        return;
    QList<PersonalRule> parsed = parseOverlay(*overlay);
    QString mode;
    if (const auto m = config->find("policy_routing_mode"); m != config->end() && m->is_string())
        mode = QString::fromStdString(m->get<std::string>());
    // An absent or empty mode in the configuration keeps the current one.
    const bool modeChanged = !mode.isEmpty() && mode != m_routingMode;
    if (sameRules(parsed, m_rules) && !modeChanged)
        return;
    m_rules = std::move(parsed);
    if (modeChanged)
        m_routingMode = mode;
    // Nothing is saved here, since these rules came from the account.
    notify();
    startMirror();
}

// ------------------------------------------------------------------ rules and lists

QList<PersonalRule> PolicyProvider::rulesInList(const QString &list) const
{
    QList<PersonalRule> out;
    for (const PersonalRule &rule : m_rules) {
        if (rule.list == list)
            out.append(rule);
    }
    return out;
}

QStringList PolicyProvider::userLists() const
{
    // Names come from the stored set and from the rules, so a list known only through an account
    // rule shows up too.
    QSet<QString> names = m_listNames;
    for (const PersonalRule &rule : m_rules)
        names.insert(rule.list);
    // The default list is taken out and put back at the front, so it appears exactly once even
    // when no rule uses it.
    names.remove(QString());
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.prepend(QString());
    return sorted;
}

QSet<QString> PolicyProvider::conflictingValues() const
{
    // Comparing with the first verdict is enough: if a value has two different verdicts, at least
    // one differs from the first. For "bypass", "bypass", "tunnel", the third rule marks the
    // conflict.
    QHash<QString, QString> firstVerdict;
    QSet<QString> conflicts;
    for (const PersonalRule &rule : m_rules) {
        const auto seen = firstVerdict.constFind(rule.domain);
        if (seen == firstVerdict.constEnd())
            firstVerdict.insert(rule.domain, rule.action);
        else if (*seen != rule.action)
            conflicts.insert(rule.domain);
    }
    return conflicts;
}

QList<PersonalRule> PolicyProvider::conflictsWith(const QString &value, const QString &verdict,
                                                  const QString &list,
                                                  const std::optional<PersonalRule> &editing) const
{
    const QString v = normalised(value);
    QList<PersonalRule> out;
    for (const PersonalRule &rule : m_rules) {
        // Value and list together identify a rule, because adding and replacing refuse a second
        // rule with the same pair.
        if (editing && rule.domain == editing->domain && rule.list == editing->list)
            continue;
        if (rule.domain == v && rule.action != verdict && rule.list != list)
            out.append(rule);
    }
    return out;
}

QCoro::Task<PolicyProvider::Result> PolicyProvider::addPersonalRule(QString value, QString verdict,
                                                                    QString list)
{
    const QString v = normalised(value);
    if (v.isEmpty())
        co_return QStringLiteral("domain_required");
    // The same value may stand in several lists; differing verdicts are reported by
    // conflictsWith() and not refused here.
    const bool exists = std::any_of(m_rules.cbegin(), m_rules.cend(), [&](const PersonalRule &r) {
        return r.domain == v && r.list == list;
    });
    if (exists)
        co_return QStringLiteral("duplicate");
    m_rules.append(PersonalRule{v, verdict, inferType(v), list});
    rememberList(list);
    auto commit = commitEdit();
    co_await std::move(commit);
    co_return std::nullopt;
}

QCoro::Task<PolicyProvider::Result>
PolicyProvider::replacePersonalRule(PersonalRule old, QString value, QString verdict, QString list)
{
    const QString v = normalised(value);
    if (v.isEmpty())
        co_return QStringLiteral("domain_required");
    const auto at = std::find_if(m_rules.cbegin(), m_rules.cend(), [&](const PersonalRule &r) {
        return r.domain == old.domain && r.list == old.list;
    });
    if (at == m_rules.cend())
        co_return QStringLiteral("not_found");
    // Kept as an index because the non-const access below may detach the list and invalidate the
    // iterator.
    const qsizetype position = at - m_rules.cbegin();
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        // The rule's own position is skipped, so changing just the verdict is not taken for a
        // duplicate.
        if (i != position && m_rules[i].domain == v && m_rules[i].list == list)
            co_return QStringLiteral("duplicate");
    }
    // Replacing in place keeps the rule order, which the overlay carries.
    m_rules[position] = PersonalRule{v, verdict, inferType(v), list};
    rememberList(list);
    auto commit = commitEdit();
    co_await std::move(commit);
    co_return std::nullopt;
}

QCoro::Task<void> PolicyProvider::removePersonalRule(QString value, QString list)
{
    // The value is matched as given, without trimming or lowering, so callers must pass the stored
    // domain.
    m_rules.removeIf([&](const PersonalRule &r) { return r.domain == value && r.list == list; });
    auto commit = commitEdit();
    co_await std::move(commit);
}

QCoro::Task<PolicyProvider::Result> PolicyProvider::createList(QString name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        co_return QStringLiteral("name_required");
    if (listNameTaken(userLists(), n))
        co_return QStringLiteral("duplicate");
    m_listNames.insert(n);
    notify();
    // Neither a mirror nor an account save is needed: the overlay names lists only through their
    // rules, so an empty list exists just as a name on the device.
    saveListNames();
    co_return std::nullopt;
}

QCoro::Task<PolicyProvider::Result> PolicyProvider::renameList(QString current, QString next)
{
    const QString n = next.trimmed();
    if (current.isEmpty())
        co_return QStringLiteral("default_list");
    if (n.isEmpty())
        co_return QStringLiteral("name_required");
    // Must come before the name check, which would find the list's own name and answer
    // "duplicate".
    if (n == current)
        co_return std::nullopt;
    if (listNameTaken(userLists(), n))
        co_return QStringLiteral("duplicate");
    // Rules refer to their list by name, so each one has to be rewritten or it would keep the old
    // list alive in userLists().
    for (PersonalRule &rule : m_rules) {
        if (rule.list == current)
            rule.list = n;
    }
    m_listNames.remove(current);
    m_listNames.insert(n);
    auto commit = commitEdit(true);
    co_await std::move(commit);
    co_return std::nullopt;
}

QCoro::Task<void> PolicyProvider::deleteList(QString name)
{
    // The default list cannot be deleted; without this test all its rules would go.
    if (name.isEmpty())
        co_return;
    // The rules go with their list; any left behind would make userLists() show the name again.
    m_rules.removeIf([&](const PersonalRule &r) { return r.list == name; });
    m_listNames.remove(name);
    auto commit = commitEdit(true);
    co_await std::move(commit);
}
