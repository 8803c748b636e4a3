// The second half of the policy holder: the core's status and categories, the saved category
// switches and their replay, the routing mode and the mirror into the split tunnel.
#include "routing/policy_provider.h"

#include "native/tavrin_bridge.h"
#include "platform/preference_store.h"
#include "routing/split_tunnel_provider.h"

#include <QDebug>

namespace {

using Json = nlohmann::ordered_json;

// One JSON object under this key holds every saved switch, with category codes as keys and
// booleans as values.
const QString kOverrides = QStringLiteral("policy_category_overrides_v1");

} // namespace

// Replaces m_status with a fresh answer from the core. A failed call does not keep the old status:
// next starts as parseError() and stays so if the bridge throws, which also empties the category
// list.
QCoro::Task<void> PolicyProvider::refresh()
{
    QPointer<PolicyProvider> self(this);
    notify();
    PolicyStatus next = PolicyStatus::parseError();
    try {
        auto call = TavrinBridge::getPolicyStatus();
        const QString text = co_await std::move(call);
        next = PolicyStatus::fromJsonText(text);
    } catch (...) {
    }
    // The provider may have been destroyed while the call was suspended, so no member may be
    // touched before this check.
    if (!self)
        co_return;
    m_status = std::move(next);
    notify();
}

void PolicyProvider::startPolling()
{
    // Stopping first makes a repeated call restart the interval and not add a second one.
    m_poll.stop();
    m_poll.start();
}

// Asks the core first and saves the switch only once the core has accepted it, so a refused change
// is not replayed later by reapplySavedCategoryOverrides. The closing refresh brings the core's
// new state into m_status.
QCoro::Task<PolicyProvider::Result> PolicyProvider::setCategoryEnabled(QString code, bool enabled)
{
    QPointer<PolicyProvider> self(this);
    auto call = TavrinBridge::setPolicyCategoryEnabled(code, enabled);
    const Result error = co_await std::move(call);
    if (error || !self)
        co_return error;
    rememberCategoryOverride(code, enabled);
    auto refreshed = refresh();
    co_await std::move(refreshed);
    co_return std::nullopt;
}

QCoro::Task<CategoryRulesPage> PolicyProvider::categoryRules(QString code)
{
    try {
        auto call = TavrinBridge::getPolicyCategoryRules(code);
        const QString text = co_await std::move(call);
        co_return CategoryRulesPage::fromJsonText(text);
    } catch (...) {
    }
    co_return CategoryRulesPage::parseError();
}

// Reads the saved switches leniently: a missing, empty or malformed text gives an empty list, and
// an entry whose value is not a boolean is skipped. For example {"ads":true,"x":1} gives only
// ("ads", true).
PolicyProvider::CategoryOverrides
PolicyProvider::savedCategoryOverrides(const PreferenceStore &preferences)
{
    CategoryOverrides out;
    try {
        const QString text = preferences.string(kOverrides).value_or(QString());
        if (text.isEmpty())
            return out;
        // With exceptions turned off, a parse failure yields a discarded value, which is not an
        // object and so falls into the next check.
        const Json object = Json::parse(text.toStdString(), nullptr, false);
        if (!object.is_object())
            return out;
        for (const auto &[code, on] : object.items()) {
            if (on.is_boolean())
                out.append({QString::fromStdString(code), on.get<bool>()});
        }
    } catch (...) {
        out.clear();
    }
    return out;
}

// Rewrites the whole saved object. An existing code keeps its place and takes the new value, a new
// one goes to the end; with {"ads":true} saved, switching "ads" off stores {"ads":false}.
void PolicyProvider::rememberCategoryOverride(const QString &code, bool enabled)
{
    CategoryOverrides overrides = savedCategoryOverrides(m_preferences);
    const auto at = std::find_if(overrides.begin(), overrides.end(),
                                 [&](const auto &entry) { return entry.first == code; });
    if (at != overrides.end())
        at->second = enabled;
    else
        overrides.append({code, enabled});
    Json object = Json::object();
    for (const auto &[c, on] : std::as_const(overrides))
        object[c.toStdString()] = on;
    m_preferences.setValueOrThrow(kOverrides, QString::fromStdString(object.dump()));
}

// Sends the saved switches to the core one at a time, in stored order. A refusal with a message is
// logged and skipped, so three saved switches with one such refusal return 2. It works on the
// store passed in and leaves m_status alone.
QCoro::Task<int> PolicyProvider::reapplySavedCategoryOverrides(PreferenceStore &preferences)
{
    const CategoryOverrides overrides = savedCategoryOverrides(preferences);
    int applied = 0;
    for (const auto &[code, enabled] : overrides) {
        auto call = TavrinBridge::setPolicyCategoryEnabled(code, enabled);
        const Result error = co_await std::move(call);
        if (error && !error->isEmpty()) {
            qInfo().noquote() << QStringLiteral("[policy] could not re-apply ") + code +
                                     QStringLiteral(": ") + *error;
            continue;
        }
        ++applied;
    }
    co_return applied;
}

// The provider's own choice wins, then the split tunnel's mode, and "tunnel_all" remains when
// neither is there.
QString PolicyProvider::routingMode() const
{
    if (!m_routingMode.isEmpty())
        return m_routingMode;
    if (m_split)
        return m_split->rules().mode;
    return QStringLiteral("tunnel_all");
}

QCoro::Task<void> PolicyProvider::setRoutingMode(QString mode)
{
    // Compared with the effective mode, so choosing the mode already inherited from the split
    // tunnel writes nothing.
    if (mode == routingMode())
        co_return;
    // Set before the mirror runs, so that routingMode() already gives the new mode to whoever
    // listens to the split tunnel's change.
    m_routingMode = mode;
    auto mirror = mirrorToSplit(mode);
    co_await std::move(mirror);
    notify();
    auto save = savePersonal();
    co_await std::move(save);
}

// Picks the rules that go against the mode's default route: "tunnel" rules where isDirectAll()
// holds, "bypass" rules otherwise. A rule with another action, such as "block", is in neither set.
QList<PersonalRule> PolicyProvider::exceptionsFor(const QString &mode) const
{
    const QString exception =
        isDirectAll(mode) ? QStringLiteral("tunnel") : QStringLiteral("bypass");
    QList<PersonalRule> out;
    for (const PersonalRule &rule : m_rules) {
        if (rule.action == exception)
            out.append(rule);
    }
    return out;
}

// Passes the full set of exceptions each time; syncFromPolicy compares it with the previous one
// and drops what has gone. An empty mode stands for the current one.
QCoro::Task<void> PolicyProvider::mirrorToSplit(QString mode)
{
    if (m_split) {
        const QString effective = mode.isEmpty() ? routingMode() : mode;
        QStringList domains;
        QStringList addresses;
        for (const PersonalRule &rule : exceptionsFor(effective)) {
            if (rule.isCIDR())
                addresses.append(rule.wireValue());
            else
                domains.append(rule.domain);
        }
        auto sync = m_split->syncFromPolicy(domains, addresses, effective);
        co_await std::move(sync);
    }
    // Runs even when there is no split tunnel to mirror into.
    stampOwner();
}
