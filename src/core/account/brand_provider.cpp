/*
 * Holds the brand shown for the signed-in account and keeps a copy in the preference store.
 * hydrate brings back the cached brand, attachAccount follows the account's session and starts a
 * refresh when one is due, and refresh fetches the brand and stores it if it differs. Signing out
 * drops the service and returns to the default brand.
 */
#include "account/brand_provider.h"

#include "account/account_provider.h"
#include "account/brand_service.h"
#include "native/core_console.h"
#include "net/network_http_client.h"
#include "platform/preference_store.h"
#include "util/async.h"

namespace {
void print(const QString &line)
{
    CoreConsole::print(line);
}
} // namespace

BrandProvider::BrandProvider(PreferenceStore &preferences, ClientFactory makeClient,
                             QObject *parent)
    : QObject(parent)
    , m_prefs(preferences)
    , m_makeClient(std::move(makeClient))
{
    // An empty factory is replaced here, so attachAccount can call it without a test.
    if (!m_makeClient)
        m_makeClient = [] {
            return std::make_shared<NetworkHttpClient>();
        };
}

BrandProvider::~BrandProvider() = default;

void BrandProvider::hydrate()
{
    if (m_hydrated)
        return;
    // Set before the cache is read, so an empty or unreadable cache is not tried again.
    m_hydrated = true;
    const QString text = m_prefs.string(cacheKey).value_or(QString());
    if (text.isEmpty())
        return;
    try {
        const auto object = nlohmann::ordered_json::parse(text.toStdString());
        RuntimeBrand cached = RuntimeBrand::fromCache(object);
        if (!(cached == m_brand)) {
            m_brand = std::move(cached);
            emit changed();
        }
    } catch (...) {
        print(u"brand: dropping unreadable cache: " + describeException(std::current_exception()));
        _clearCache();
    }
}

void BrandProvider::attachAccount(AccountProvider &account)
{
    // Without a session the brand goes back to the default, and m_fetchedForSession is lowered so
    // that the next session fetches its own.
    if (!account.session()) {
        m_service.reset();
        m_fetchedForSession = false;
        if (!(m_brand == RuntimeBrand())) {
            m_brand = RuntimeBrand();
            _clearCache();
            emit changed();
        }
        return;
    }
    if (account.serverUrl().value_or(QString()).trimmed().isEmpty())
        return;
    if (!m_service)
        m_service = std::make_shared<BrandService>(account, m_makeClient());
    if (!m_fetchedForSession)
        startDetached(refresh(), QStringLiteral("brand refresh"));
}

QCoro::Task<void> BrandProvider::refresh()
{
    // Only one fetch runs at a time; a call made during another returns at once without waiting
    // for it.
    if (!m_service || m_refreshing)
        co_return;
    m_refreshing = true;
    // The service may be dropped by a sign-out while the fetch runs; keep it alive until then.
    const std::shared_ptr<BrandService> service = m_service;
    QPointer<BrandProvider> self(this);
    std::optional<RuntimeBrand> fetched;
    bool answered = false;
    try {
        auto fetch = service->fetch();
        fetched = co_await std::move(fetch);
        // A fetch that returns no brand counts as unanswered, so m_fetchedForSession stays false
        // just as after an exception.
        answered = fetched.has_value();
    } catch (...) {
        print(u"brand: refresh failed, keeping last known: " +
              describeException(std::current_exception()));
    }
    if (!self)
        co_return;
    // Lowered before the service comparison: returning there with the flag still up would block
    // every later refresh.
    m_refreshing = false;
    // A sign-out meanwhile dropped the service: its late answer must not bring the brand back.
    if (m_service != service)
        co_return;
    // A failure is tried again at the next change of the account holder.
    if (answered)
        m_fetchedForSession = true;
    // An unchanged brand causes neither a signal nor a write to the store.
    if (fetched && !(*fetched == m_brand)) {
        m_brand = std::move(*fetched);
        emit changed();
        _persist(m_brand);
    }
}

void BrandProvider::_persist(const RuntimeBrand &brand)
{
    if (!m_prefs.setString(cacheKey, QString::fromStdString(brand.toJson().dump())))
        print(QStringLiteral("brand: cache write failed: the preference store refused the write"));
}

void BrandProvider::_clearCache()
{
    if (!m_prefs.remove(cacheKey))
        print(QStringLiteral("brand: cache clear failed: the preference store refused the write"));
}

RuntimeBrand brandOf(const BrandProvider *holder)
{
    return holder ? holder->brand() : RuntimeBrand();
}
