/*
 * Builds the application's state holders, wires them together and keeps them in step with the
 * account. The constructor creates the tunnel, split-tunnel and lock holders; accessors build the
 * others on first read and store each before its holderCreated signal goes out. Five of those read
 * account() first and attach to it, and scheduleAttach() and attachAll() repeat the attachment
 * after account changes. Loads given to startLoad() either run or queue until startLoads().
 */
#include "app/app_scope.h"

#include "account/account_policy_adapter.h"
#include "app/desktop_link_opener.h"
#include "l10n/app_localizations.h"
#include "platform/host_brightness_reader.h"
#include "platform/host_channel.h"
#include "platform/local_authenticator.h"
#include "routing/latency_store.h"
#include "screens/signin/login_screen.h"
#include "util/async.h"

#include <QTimer>

AppScope::AppScope(PreferenceStore &preferences, SecureStore &secrets, AppScopeSeams seams,
                   QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_seams(std::move(seams))
    , m_loadsHeld(m_seams.holdLoads)
{
    // The fallback is written back into m_seams, so authenticator() and the lock holder below can
    // dereference that pointer without a check; m_ownAuthenticator only owns the object.
    if (!m_seams.authenticator) {
        m_ownAuthenticator = LocalAuthenticator::createSystem();
        m_seams.authenticator = m_ownAuthenticator.get();
    }
    if (!m_seams.links) {
        m_ownLinks = std::make_unique<DesktopLinkOpener>();
        m_seams.links = m_ownLinks.get();
    }

    // Works on a copy: a clock or lifecycle set in the tunnel seams themselves wins, and the
    // scope-wide one fills only an empty member. Several lazy holders below follow the same
    // pattern.
    TunnelProviderSeams tunnelSeams = m_seams.tunnel;
    if (!tunnelSeams.clock)
        tunnelSeams.clock = m_seams.clock;
    if (!tunnelSeams.lifecycle)
        tunnelSeams.lifecycle = m_seams.lifecycle;
    m_tunnel = std::make_unique<TunnelProvider>(m_preferences, m_secrets, std::move(tunnelSeams));
    startLoad([tunnel = m_tunnel.get()] { return tunnel->loadConfig(); },
              QStringLiteral("[app_scope] tunnel load"));

    m_splitTunnel = std::make_unique<SplitTunnelProvider>(m_preferences, m_seams.splitPush);
    startLoad([split = m_splitTunnel.get()] { return split->loadRules(); },
              QStringLiteral("[app_scope] split tunnel load"));

    m_lock = std::make_unique<LockProvider>(m_preferences, m_secrets, *m_seams.authenticator,
                                            clock(), m_seams.lifecycle, m_seams.lock);
    startLoad([lock = m_lock.get()] { return lock->load(); },
              QStringLiteral("[app_scope] lock load"));

    // The shared latencies keep their persisted copy in this scope's store.
    if (!latencies().preferenceStore())
        latencies().setPreferenceStore(&m_preferences);

    m_tunnel->setSplitTunnel(m_splitTunnel.get());
    m_tunnel->setLock(m_lock.get());
    if (m_seams.systemEvents)
        m_tunnel->bindSystemEvents(*m_seams.systemEvents);
}

// The three dispose() calls run while all holders still exist. The account holder is then reset
// last of the lazy ones, because its followers were given references to it. The eager holders are
// left to member destruction, in reverse order of declaration: lock, split tunnel, tunnel.
AppScope::~AppScope()
{
    // The lazy holders go first, stopping their timers and polls; the eager ones last.
    if (m_policy)
        m_policy->dispose();
    if (m_support)
        m_support->dispose();
    if (m_announcements)
        m_announcements->dispose();
    m_onboarding.reset();
    m_locale.reset();
    m_theme.reset();
    m_bannerDismissals.reset();
    m_brand.reset();
    m_updates.reset();
    m_announcements.reset();
    m_support.reset();
    m_policy.reset();
    m_policyAccount.reset();
    m_account.reset();
    // The latency store can outlive this scope, so its pointer to m_preferences is withdrawn; a
    // store that somebody else set is left in place.
    if (latencies().preferenceStore() == &m_preferences)
        latencies().setPreferenceStore(nullptr);
}

const Clock &AppScope::clock() const
{
    return m_seams.clock ? *m_seams.clock : Clock::system();
}

LatencyStore &AppScope::latencies() const
{
    return m_seams.tunnel.latencyStore ? *m_seams.tunnel.latencyStore : LatencyStore::instance();
}

std::shared_ptr<AppLocalizations> AppScope::texts() const
{
    return AppLocalizations::current();
}

AccountProvider &AppScope::account()
{
    // m_account is set before the load and the signal below, so code they run that calls account()
    // again gets this holder instead of building a second one.
    if (!m_account) {
        AccountProviderSeams accountSeams = m_seams.account;
        if (!accountSeams.clock)
            accountSeams.clock = m_seams.clock;
        if (!accountSeams.tunnel)
            accountSeams.tunnel = m_tunnel.get();
        // Only an absent value falls back: an explicitly empty list is passed on as empty.
        QStringList fronts = m_seams.serverFronts.value_or(LoginScreen::serverFrontsList());
        m_account = std::make_unique<AccountProvider>(std::move(fronts), m_preferences, m_secrets,
                                                      std::move(accountSeams));
        // Connected before the load starts, so a change announced before the load first suspends
        // already schedules an attachment.
        connect(m_account.get(), &AccountProvider::changed, this, &AppScope::scheduleAttach);
        startLoad([account = m_account.get()] { return account->load(); },
                  QStringLiteral("[app_scope] account load"));
        emit holderCreated(Holder::account);
    }
    return *m_account;
}

PolicyProvider &AppScope::policy()
{
    if (!m_policy) {
        // Reading the account may create it, so on a fresh scope holderCreated reports account
        // before policy. The adapter made from it must exist before attachAccount() below.
        AccountProvider &holder = account();
        m_policyAccount = std::make_unique<AccountPolicyAdapter>(holder);
        m_policy = std::make_unique<PolicyProvider>(m_preferences, m_seams.policy);
        m_policy->attachSplitTunnel(m_splitTunnel.get());
        startLoad([policy = m_policy.get()] { return policy->loadPersonal(); },
                  QStringLiteral("[app_scope] policy load"));
        // Called at once, even when loadPersonal() has only been queued.
        m_policy->startPolling();
        m_policy->attachAccount(m_policyAccount.get());
        emit holderCreated(Holder::policy);
    }
    return *m_policy;
}

SupportProvider &AppScope::support()
{
    if (!m_support) {
        AccountProvider &holder = account();
        SupportProviderSeams supportSeams = m_seams.support;
        if (!supportSeams.lifecycle)
            supportSeams.lifecycle = m_seams.lifecycle;
        m_support = std::make_unique<SupportProvider>(std::move(supportSeams));
        m_support->attachAccount(holder);
        emit holderCreated(Holder::support);
    }
    return *m_support;
}

AnnouncementProvider &AppScope::announcements()
{
    if (!m_announcements) {
        AccountProvider &holder = account();
        AnnouncementProviderSeams announcementSeams = m_seams.announcements;
        if (!announcementSeams.lifecycle)
            announcementSeams.lifecycle = m_seams.lifecycle;
        m_announcements = std::make_unique<AnnouncementProvider>(std::move(announcementSeams));
        m_announcements->attachAccount(holder);
        emit holderCreated(Holder::announcements);
    }
    return *m_announcements;
}

UpdateProvider &AppScope::updates()
{
    if (!m_updates) {
        AccountProvider &holder = account();
        UpdateProviderSeams updateSeams = m_seams.updates;
        if (!updateSeams.lifecycle)
            updateSeams.lifecycle = m_seams.lifecycle;
        if (!updateSeams.clock)
            updateSeams.clock = m_seams.clock;
        m_updates = std::make_unique<UpdateProvider>(m_preferences, std::move(updateSeams));
        m_updates->attachAccount(holder);
        emit holderCreated(Holder::updates);
    }
    return *m_updates;
}

BrandProvider &AppScope::brand()
{
    if (!m_brand) {
        AccountProvider &holder = account();
        m_brand = std::make_unique<BrandProvider>(m_preferences, m_seams.brandClient);
        // Called directly rather than through startLoad(), so holdLoads does not postpone it.
        m_brand->hydrate();
        m_brand->attachAccount(holder);
        emit holderCreated(Holder::brand);
    }
    return *m_brand;
}

BannerDismissals &AppScope::bannerDismissals()
{
    if (!m_bannerDismissals) {
        m_bannerDismissals = std::make_unique<BannerDismissals>(m_seams.lifecycle);
        emit holderCreated(Holder::bannerDismissals);
    }
    return *m_bannerDismissals;
}

ThemeProvider &AppScope::theme()
{
    if (!m_theme) {
        // Resolved on the first read of the theme rather than in the constructor, then kept in
        // m_seams like the authenticator.
        if (!m_seams.hostBrightness) {
            m_ownHostBrightness = HostBrightnessReader::createSystem();
            m_seams.hostBrightness = m_ownHostBrightness.get();
        }
        HostChannel &window =
            m_seams.windowChannel
                ? *m_seams.windowChannel
                : HostChannel::named(QString::fromLatin1(ThemeProvider::windowChannelName));
        m_theme = std::make_unique<ThemeProvider>(m_preferences, *m_seams.hostBrightness, window,
                                                  m_seams.theme);
        emit holderCreated(Holder::theme);
    }
    return *m_theme;
}

LocaleProvider &AppScope::locale()
{
    if (!m_locale) {
        // It reads its stored language by itself on the next turn of the event loop.
        m_locale = std::make_unique<LocaleProvider>(m_preferences);
        emit holderCreated(Holder::locale);
    }
    return *m_locale;
}

OnboardingProvider &AppScope::onboarding()
{
    if (!m_onboarding) {
        m_onboarding = std::make_unique<OnboardingProvider>(m_preferences);
        emit holderCreated(Holder::onboarding);
    }
    return *m_onboarding;
}

bool AppScope::created(Holder holder) const
{
    // With no default label, a compiler that checks enum switches can point out a newly added
    // Holder; the return after the switch covers values outside the enumeration.
    switch (holder) {
    case Holder::tunnel:
        return m_tunnel != nullptr;
    case Holder::splitTunnel:
        return m_splitTunnel != nullptr;
    case Holder::account:
        return m_account != nullptr;
    case Holder::policy:
        return m_policy != nullptr;
    case Holder::support:
        return m_support != nullptr;
    case Holder::announcements:
        return m_announcements != nullptr;
    case Holder::updates:
        return m_updates != nullptr;
    case Holder::brand:
        return m_brand != nullptr;
    case Holder::bannerDismissals:
        return m_bannerDismissals != nullptr;
    case Holder::theme:
        return m_theme != nullptr;
    case Holder::locale:
        return m_locale != nullptr;
    case Holder::onboarding:
        return m_onboarding != nullptr;
    case Holder::lock:
        return m_lock != nullptr;
    }
    return false;
}

void AppScope::startLoad(Load load, const QString &what)
{
    // The function is queued, not its task: a QCoro task starts running as soon as load() is
    // called, so holding the task would delay nothing.
    if (m_loadsHeld)
        m_heldLoads.push_back({std::move(load), what});
    else
        startDetached(load(), what);
}

void AppScope::startLoads()
{
    if (!m_loadsHeld)
        return;
    // Must be cleared before the loop: a load queued during it would land in the emptied
    // m_heldLoads, and no later call would get past the check above to run it. With no lazy holder
    // read beforehand, the loop runs three loads: tunnel, split tunnel, lock.
    m_loadsHeld = false;
    // A load may create a holder whose load then starts at once.
    const std::vector<HeldLoad> held = std::exchange(m_heldLoads, {});
    for (const HeldLoad &entry : held)
        startDetached(entry.load(), entry.what);
}

void AppScope::scheduleAttach()
{
    // Holders hear of the account change in the next turn of the event loop, after everyone
    // subscribed to it has seen the change; changes within one turn give one attachment.
    if (m_attachPending)
        return;
    m_attachPending = true;
    // With the scope as context object, the queued call is dropped if the scope is destroyed
    // first.
    QTimer::singleShot(0, this, &AppScope::attachAll);
}

void AppScope::attachAll()
{
    // Cleared first, so an account change announced while the holders below are being attached
    // schedules another pass rather than being swallowed.
    m_attachPending = false;
    if (!m_account)
        return;
    // Holders not created yet are skipped; their accessors attach them on creation.
    if (m_policy)
        m_policy->attachAccount(m_policyAccount.get());
    if (m_support)
        m_support->attachAccount(*m_account);
    if (m_announcements)
        m_announcements->attachAccount(*m_account);
    if (m_updates)
        m_updates->attachAccount(*m_account);
    if (m_brand)
        m_brand->attachAccount(*m_account);
    // Counts passes, not holders: three account changes in one turn with two followers present add
    // 1. The attachment made at creation is not counted.
    ++m_attachments;
}
