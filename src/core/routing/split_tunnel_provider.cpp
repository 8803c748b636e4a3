/*
 * Keeps the split-tunnel rules in memory, stores them and pushes the two exception lists to the
 * core. Entries added by the policy mirror share those lists with the others, so a second pair of
 * lists records which ones the mirror wants. syncFromPolicy uses that record to remove outdated
 * entries and add new ones, then announces and saves the result. loadRules must run before the
 * first sync, or the sync works from defaults and an empty record.
 */
#include "routing/split_tunnel_provider.h"

#include "native/tavrin_bridge.h"
#include "platform/preference_store.h"

#include <QHash>
#include <QSet>

namespace {
const QString kMode = QStringLiteral("split_mode");
const QString kApps = QStringLiteral("split_apps");
const QString kIps = QStringLiteral("split_excluded_ips");
const QString kDomains = QStringLiteral("split_excluded_domains");
const QString kMirroredDomains = QStringLiteral("split_mirrored_domains_v1");
const QString kMirroredIps = QStringLiteral("split_mirrored_ips_v1");

// Trims each value, drops blanks and keeps the first of equal ones in order: "a.com ", "" and
// "a.com" give just "a.com". Case is significant.
QStringList uniqueTrimmed(const QStringList &values)
{
    QStringList out;
    QSet<QString> seen;
    seen.reserve(values.size());
    for (const QString &v : values) {
        const QString t = v.trimmed();
        if (!t.isEmpty() && !seen.contains(t)) {
            seen.insert(t);
            out.append(t);
        }
    }
    return out;
}
} // namespace

// Lists of thousands of rules go through here on every policy change: sets keep it linear.
bool reconcileMirroredList(QStringList &list, QStringList &mirrored, const QStringList &wanted)
{
    // With list [a, x, a], mirrored [a] and wanted [b], one a is taken out, x and the second a
    // stay, and b is appended: [x, a, b], with mirrored now [b].
    const QStringList want = uniqueTrimmed(wanted);
    const QSet<QString> wantSet(want.cbegin(), want.cend());
    // Each mirrored entry no longer wanted takes out one occurrence, the first, from the list.
    QHash<QString, int> toRemove;
    for (const QString &old : std::as_const(mirrored)) {
        if (!wantSet.contains(old))
            ++toRemove[old];
    }
    bool changed = false;
    if (!toRemove.isEmpty()) {
        QStringList kept;
        kept.reserve(list.size());
        for (const QString &entry : std::as_const(list)) {
            const auto at = toRemove.find(entry);
            if (at != toRemove.end() && *at > 0) {
                --*at;
                changed = true;
                continue;
            }
            kept.append(entry);
        }
        list = std::move(kept);
    }
    // Built after the removal, so a wanted value still in the list is not added twice.
    QSet<QString> present(list.cbegin(), list.cend());
    for (const QString &w : want) {
        if (!present.contains(w)) {
            present.insert(w);
            list.append(w);
            changed = true;
        }
    }
    mirrored = want;
    return changed;
}

SplitTunnelProvider::SplitTunnelProvider(PreferenceStore &preferences, Push push, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_push(std::move(push))
{
    // Replaced once here, so saveRules can call m_push without checking for an empty function.
    if (!m_push)
        m_push = [](const QStringList &domains, const QStringList &cidrs) {
            TavrinBridge::updateDesktopSplitTunnel(domains, cidrs);
        };
}

QCoro::Task<void> SplitTunnelProvider::loadRules()
{
    SplitTunnelRules loaded;
    // Each missing key falls back on its own, so a store with only some of the keys still loads.
    loaded.mode = m_preferences.string(kMode).value_or(QStringLiteral("tunnel_all"));
    loaded.apps = uniqueTrimmed(m_preferences.stringList(kApps).value_or(QStringList{}));
    loaded.excludedIPs = m_preferences.stringList(kIps).value_or(QStringList{});
    loaded.excludedDomains = m_preferences.stringList(kDomains).value_or(QStringList{});
    m_rules = std::move(loaded);
    m_mirroredDomains = m_preferences.stringList(kMirroredDomains).value_or(QStringList{});
    m_mirroredIPs = m_preferences.stringList(kMirroredIps).value_or(QStringList{});
    emit changed();
    co_return;
}

QCoro::Task<void> SplitTunnelProvider::saveRules()
{
    const SplitTunnelRules rules = m_rules;
    // A write that throws ends the save at once: the later keys keep their old values and nothing
    // is pushed.
    m_preferences.setValueOrThrow(kMode, rules.mode);
    m_preferences.setValueOrThrow(kApps, rules.apps);
    m_preferences.setValueOrThrow(kIps, rules.excludedIPs);
    m_preferences.setValueOrThrow(kDomains, rules.excludedDomains);
    m_preferences.setValueOrThrow(kMirroredDomains, m_mirroredDomains);
    m_preferences.setValueOrThrow(kMirroredIps, m_mirroredIPs);
    // A push that fails is swallowed: the saved lists reach the core at the next connect.
    try {
        m_push(rules.excludedDomains, rules.excludedIPs);
    } catch (...) {
    }
    co_return;
}

QCoro::Task<void> SplitTunnelProvider::syncFromPolicy(QStringList domains, QStringList addresses,
                                                      QString mode)
{
    bool dirty = m_rules.mode != mode;
    // The lists are merged in a copy, so m_rules changes in one step and listeners never see one
    // list updated without the other.
    SplitTunnelRules next = m_rules;
    // The |= operator always evaluates its right side. A short-circuiting || would skip the second
    // list whenever the mode or the first list had changed.
    dirty |= reconcileMirroredList(next.excludedDomains, m_mirroredDomains, domains);
    dirty |= reconcileMirroredList(next.excludedIPs, m_mirroredIPs, addresses);
    if (!dirty)
        co_return;
    next.mode = mode;
    m_rules = std::move(next);
    emit changed();
    co_await saveRules();
}

QCoro::Task<void> SplitTunnelProvider::resetForAccountChange()
{
    m_rules = SplitTunnelRules{};
    // The record is cleared with the lists; an old entry left in it could later take out an equal
    // value that did not come from the mirror.
    m_mirroredDomains.clear();
    m_mirroredIPs.clear();
    emit changed();
    co_await saveRules();
}
