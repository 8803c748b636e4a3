#pragma once

#include "routing/split_tunnel_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>

class PreferenceStore;

// The split-tunnel state holder. It stores the rules, pushes the exception lists to the running
// core on every save and hands the rules to the tunnel holder at connect. Values that came from
// the policy mirror are tracked so that only those are ever removed by it.
class SplitTunnelProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitTunnelProvider)

public:
    // Hands the excluded domains and the excluded addresses to the core; must not throw.
    using Push = std::function<void(const QStringList &domains, const QStringList &cidrs)>;

    // An empty push uses the native core bridge.
    explicit SplitTunnelProvider(PreferenceStore &preferences, Push push = {},
                                 QObject *parent = nullptr);

    const SplitTunnelRules &rules() const { return m_rules; }
    const QStringList &mirroredDomains() const { return m_mirroredDomains; }
    const QStringList &mirroredIPs() const { return m_mirroredIPs; }

    // Reads the stored rules; tells the core nothing.
    QCoro::Task<void> loadRules();
    // Writes the six keys one after another, then pushes the lists to the core.
    QCoro::Task<void> saveRules();
    // Merges what the policy mirror wants into the lists; saves only when something changed.
    QCoro::Task<void> syncFromPolicy(QStringList domains, QStringList addresses, QString mode);
    // Back to the defaults, saved and pushed.
    QCoro::Task<void> resetForAccountChange();

signals:
    void changed();

private:
    PreferenceStore &m_preferences;
    Push m_push;
    SplitTunnelRules m_rules;
    QStringList m_mirroredDomains;
    QStringList m_mirroredIPs;
};

// Reconciles one list against the values the mirror put there before and the values it wants
// now. Returns whether the list changed; `mirrored` becomes the cleaned wanted values.
bool reconcileMirroredList(QStringList &list, QStringList &mirrored, const QStringList &wanted);
