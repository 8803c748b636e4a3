#pragma once

#include "account/runtime_brand.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AccountProvider;
class BrandService;
class HttpClient;
class PreferenceStore;

// The brand state holder: the built-in brand, then the one cached by the last run, then the
// signed-in account's, fetched once per sign-in; back to the built-in brand at sign-out.
class BrandProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrandProvider)

public:
    static inline const QString cacheKey = QStringLiteral("runtime_brand_json");
    using ClientFactory = std::function<std::shared_ptr<HttpClient>()>;

    // `makeClient` gives the brand service its plain client; the system's when empty.
    explicit BrandProvider(PreferenceStore &preferences, ClientFactory makeClient = {},
                           QObject *parent = nullptr);
    ~BrandProvider() override;

    const RuntimeBrand &brand() const { return m_brand; }
    bool refreshing() const { return m_refreshing; }

    // Reads the cache once per holder.
    void hydrate();
    // Called with the account holder at creation and after each of its notifications. The
    // account holder notifies on every busy flag, record and configuration change, so the brand
    // is fetched only until one fetch of this signed-in session has succeeded.
    void attachAccount(AccountProvider &account);
    // Single-flight: a call while a fetch runs returns at once. Never fails.
    QCoro::Task<void> refresh();

signals:
    void changed();

private:
    void _persist(const RuntimeBrand &brand);
    void _clearCache();

    PreferenceStore &m_prefs;
    ClientFactory m_makeClient;
    RuntimeBrand m_brand;
    std::shared_ptr<BrandService> m_service;
    bool m_hydrated = false;
    bool m_refreshing = false;
    // A fetch has been answered since the account was last seen signed in.
    bool m_fetchedForSession = false;
};

// The brand a screen shows: its brand holder's, or the built-in brand when it has none.
RuntimeBrand brandOf(const BrandProvider *holder);
