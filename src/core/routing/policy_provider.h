#pragma once

#include "routing/category_rules_page.h"
#include "routing/personal_rule.h"
#include "routing/policy_account.h"
#include "routing/policy_status.h"
#include "routing/split_tunnel_provider.h"
#include "util/shared_outcome.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class PreferenceStore;

// Whether a routing mode sends everything direct ("direct_all", or the older "include").
bool isDirectAll(const QString &mode);

struct PolicyTimings
{
    std::chrono::milliseconds statusPoll = std::chrono::seconds(10);
};

// The routing-policy state holder: the user's personal rules in named lists (kept on the device,
// or on the account while signed in), the core's policy status with its platform categories and
// their switches, and the routing mode. The rules reach the tunnel through the split-tunnel
// holder, which this holder keeps in step ("the mirror").
//
// Edits return nothing on success and a snake_case code otherwise; a failed save or core call
// reaches the caller of the edit as the task's failure. Work this holder starts without waiting
// logs its failures.
class PolicyProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PolicyProvider)

public:
    using Result = std::optional<QString>;
    // Saved category switches, in stored order.
    using CategoryOverrides = QList<std::pair<QString, bool>>;

    explicit PolicyProvider(PreferenceStore &preferences, PolicyTimings timings = {},
                            QObject *parent = nullptr);
    ~PolicyProvider() override;

    // --- lifecycle
    void attachSplitTunnel(SplitTunnelProvider *split);
    QCoro::Task<void> loadPersonal();
    // Called after creation and after every change of the account holder.
    void attachAccount(PolicyAccount *account);
    void dispose();

    // --- personal rules and lists
    QList<PersonalRule> personal() const { return m_rules; }
    QList<PersonalRule> rulesInList(const QString &list) const;
    QStringList userLists() const;
    QSet<QString> conflictingValues() const;
    // Rules with the value, another verdict and another list; `editing` (the rule being
    // changed) is left out so that it never conflicts with itself.
    QList<PersonalRule> conflictsWith(const QString &value, const QString &verdict,
                                      const QString &list,
                                      const std::optional<PersonalRule> &editing = {}) const;
    QCoro::Task<Result> addPersonalRule(QString value, QString verdict, QString list);
    QCoro::Task<Result> replacePersonalRule(PersonalRule old, QString value, QString verdict,
                                            QString list);
    QCoro::Task<void> removePersonalRule(QString value, QString list);
    QCoro::Task<Result> createList(QString name);
    QCoro::Task<Result> renameList(QString current, QString next);
    QCoro::Task<void> deleteList(QString name);

    // --- status and categories
    const PolicyStatus &status() const { return m_status; }
    QCoro::Task<void> refresh();
    void startPolling();
    bool isPolling() const { return m_poll.isActive(); }
    // Nothing on success, else the core's error text; a failed call reaches the caller.
    QCoro::Task<Result> setCategoryEnabled(QString code, bool enabled);
    QCoro::Task<CategoryRulesPage> categoryRules(QString code);
    static CategoryOverrides savedCategoryOverrides(const PreferenceStore &preferences);
    // Replays the saved switches into the core one at a time; gives how many it accepted.
    static QCoro::Task<int> reapplySavedCategoryOverrides(PreferenceStore &preferences);

    // --- routing mode
    QString routingMode() const;
    bool isDirectAllMode() const { return isDirectAll(routingMode()); }
    QCoro::Task<void> setRoutingMode(QString mode);
    QList<PersonalRule> exceptionsFor(const QString &mode) const;

    // Where the rules live right now.
    bool serverBacked() const;

signals:
    void changed();

private:
    void notify() { emit changed(); }
    // One poll tick's refresh; the next tick is skipped while it runs.
    QCoro::Task<void> pollStatus();
    std::optional<QString> ownerId() const;
    void stampOwner();
    QList<PersonalRule> deviceRules() const;
    QCoro::Task<void> savePersonal();
    // Writes to the account one after another while saves are asked for.
    QCoro::Task<void> uploadRounds();
    // What a write sends, read when it goes out.
    std::function<PolicyAccount::Upload()> uploadSource();
    void saveListNames();
    void rememberList(const QString &list);
    // "" means the effective mode.
    QCoro::Task<void> mirrorToSplit(QString mode = {});
    void startMirror();
    // Notifies, saves the list names when asked, awaits the mirror, then awaits the save.
    QCoro::Task<void> commitEdit(bool listNamesChanged = false);
    QCoro::Task<void> reconcileOnSignIn(QString owner);
    QCoro::Task<void> wipeOnSignOut();
    void syncFromConfigBlob();
    bool absorbLegacySplitDomains();
    void rememberCategoryOverride(const QString &code, bool enabled);

    PreferenceStore &m_preferences;
    PolicyTimings m_timings;
    QList<PersonalRule> m_rules;
    QSet<QString> m_listNames;
    QString m_routingMode;
    PolicyAccount *m_account = nullptr;
    QPointer<SplitTunnelProvider> m_split;
    bool m_wasSignedIn = false;
    bool m_loaded = false;
    std::optional<QString> m_reconciledOwner;
    PolicyStatus m_status;
    QTimer m_poll;
    bool m_pollInFlight = false;
    bool m_uploading = false;
    // The round of account writes that the saves asked for meanwhile wait on.
    std::optional<SharedOutcome<void>> m_nextUpload;
    // The latest configuration request started when the last write succeeded.
    std::optional<quint64> m_uploadedBeforeRequest;
};
