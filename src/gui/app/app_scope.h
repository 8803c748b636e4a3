#pragma once

#include "account/account_config_binder_state.h"
#include "account/account_provider.h"
#include "account/brand_provider.h"
#include "announcements/announcement_provider.h"
#include "appearance/banner_dismissals.h"
#include "appearance/locale_provider.h"
#include "appearance/theme_provider.h"
#include "lock/lock_provider.h"
#include "onboarding/onboarding_provider.h"
#include "routing/policy_provider.h"
#include "routing/split_tunnel_provider.h"
#include "support/support_provider.h"
#include "tunnel/tunnel_provider.h"
#include "updates/update_provider.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccountPolicyAdapter;
class AppLifecycle;
class AppLocalizations;
class HostBrightnessReader;
class HostChannel;
class LatencyStore;
class LinkOpener;
class LocalAuthenticator;
class PreferenceStore;
class SecureStore;
class SystemEventService;

// What the scope builds its holders with besides the two stores. Empty members mean the real
// thing; the collaborators the scope links itself (the tunnel holder in the account seams, the
// lifecycle in every holder's seams) are filled in when left empty.
struct AppScopeSeams
{
    const Clock *clock = nullptr;                   // the wall clock when null
    AppLifecycle *lifecycle = nullptr;              // no lifecycle source when null
    LocalAuthenticator *authenticator = nullptr;    // the host's when null
    LinkOpener *links = nullptr;                    // the desktop's handlers when null
    HostBrightnessReader *hostBrightness = nullptr; // the host's when null
    HostChannel *windowChannel = nullptr;           // the named window channel when null
    SystemEventService *systemEvents = nullptr;     // the tunnel holder hears none when null
    std::optional<QStringList> serverFronts;        // the built-in fronts when absent
    SplitTunnelProvider::Push splitPush;            // through the native core when empty
    TunnelProviderSeams tunnel;
    AccountProviderSeams account;
    PolicyTimings policy;
    SupportProviderSeams support;
    AnnouncementProviderSeams announcements;
    UpdateProviderSeams updates;
    BrandProvider::ClientFactory brandClient;
    ThemeTimings theme;
    AccountConfigBinderTimings binder;
    LockTimings lock;
    // The holders' loads (they read the secure store and call the native core) wait for
    // AppScope::startLoads(), so that the window can show before start-up opens the core.
    bool holdLoads = false;
};

// The thirteen shared state holders of the running application, published to every screen,
// which receives the scope at construction. The tunnel, split-tunnel and lock holders exist from
// the start; each other holder is created (and loaded) the first time it is read. The policy,
// support, announcement, update and brand holders follow the account holder: they are attached
// to it right after their creation and again after every change of it.
class AppScope final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppScope)

public:
    // The holders in the order of the scope, outermost first.
    enum class Holder
    {
        tunnel,
        splitTunnel,
        account,
        policy,
        support,
        announcements,
        updates,
        brand,
        bannerDismissals,
        theme,
        locale,
        onboarding,
        lock
    };
    Q_ENUM(Holder)

    // Creates the eager holders, starts their loads without waiting and links them.
    AppScope(PreferenceStore &preferences, SecureStore &secrets, AppScopeSeams seams = {},
             QObject *parent = nullptr);
    ~AppScope() override;

    TunnelProvider &tunnel() { return *m_tunnel; }
    SplitTunnelProvider &splitTunnel() { return *m_splitTunnel; }
    AccountProvider &account();
    PolicyProvider &policy();
    SupportProvider &support();
    AnnouncementProvider &announcements();
    UpdateProvider &updates();
    BrandProvider &brand();
    BannerDismissals &bannerDismissals();
    ThemeProvider &theme();
    LocaleProvider &locale();
    OnboardingProvider &onboarding();
    LockProvider &lock() { return *m_lock; }

    // Starts the loads held back by AppScopeSeams::holdLoads, in the order they were asked for;
    // later loads start at once.
    void startLoads();
    bool loadsHeld() const { return m_loadsHeld; }

    // Whether the holder exists yet (reading it would create it).
    bool created(Holder holder) const;
    // How often the attached holders have been handed the account holder.
    int attachments() const { return m_attachments; }

    PreferenceStore &preferences() const { return m_preferences; }
    SecureStore &secrets() const { return m_secrets; }
    AppLifecycle *lifecycle() const { return m_seams.lifecycle; }
    // The host's user verification the lock holder prompts through.
    LocalAuthenticator &authenticator() const { return *m_seams.authenticator; }
    const Clock &clock() const;
    // Where server-supplied addresses are opened; always through openLink (util/link_rule.h).
    LinkOpener &links() const { return *m_seams.links; }
    // The latency measurements the tunnel holder and the configuration binder share.
    LatencyStore &latencies() const;
    const AccountConfigBinderTimings &binderTimings() const { return m_seams.binder; }
    // The message catalogue of the language shown now; null before a language was applied.
    std::shared_ptr<AppLocalizations> texts() const;

signals:
    // A lazy holder was just created (and, when it follows the account, attached).
    void holderCreated(AppScope::Holder holder);

private:
    void scheduleAttach();
    void attachAll();
    using Load = std::function<QCoro::Task<void>()>;
    void startLoad(Load load, const QString &what);

    PreferenceStore &m_preferences;
    SecureStore &m_secrets;
    AppScopeSeams m_seams;
    std::unique_ptr<LocalAuthenticator> m_ownAuthenticator;
    std::unique_ptr<LinkOpener> m_ownLinks;
    std::unique_ptr<HostBrightnessReader> m_ownHostBrightness;

    std::unique_ptr<TunnelProvider> m_tunnel;
    std::unique_ptr<SplitTunnelProvider> m_splitTunnel;
    std::unique_ptr<LockProvider> m_lock;

    std::unique_ptr<AccountProvider> m_account;
    std::unique_ptr<AccountPolicyAdapter> m_policyAccount;
    std::unique_ptr<PolicyProvider> m_policy;
    std::unique_ptr<SupportProvider> m_support;
    std::unique_ptr<AnnouncementProvider> m_announcements;
    std::unique_ptr<UpdateProvider> m_updates;
    std::unique_ptr<BrandProvider> m_brand;
    std::unique_ptr<BannerDismissals> m_bannerDismissals;
    std::unique_ptr<ThemeProvider> m_theme;
    std::unique_ptr<LocaleProvider> m_locale;
    std::unique_ptr<OnboardingProvider> m_onboarding;

    struct HeldLoad
    {
        Load load;
        QString what;
    };
    std::vector<HeldLoad> m_heldLoads;
    bool m_loadsHeld = false;
    bool m_attachPending = false;
    int m_attachments = 0;
};
