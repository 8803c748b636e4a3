#pragma once

#include <QString>

#include <optional>

// Synchronous binding to the native tunnel core ("tavrin": libtavrin.so, tavrin.dll). Every
// binding blocks its thread until the export returns and raises CoreCallError when the library
// or the export is missing, or the core answers NULL or malformed UTF-8. Loading and export
// lookup may run on any thread; the calls themselves are not serialised.
class TavrinFFI final
{
public:
    TavrinFFI() = delete;

    // Loads the library once at start-up and prints the outcome; never raises.
    static void init();

    static QString getConnectionState();
    static QString recoverNetworking();
    static QString startTunnel(const QString &configJson);
    static QString startDesktopVPN(const QString &configJson);
    static QString stopTunnel();
    static QString getStats();
    static QString getListenAddr();
    static QString setKillSwitch(bool on);
    static QString setDnsUpstream(const QString &dnsServer);
    static QString updateStrategies(const QString &strategiesJson);
    static QString verifyConfig(const QString &configJson);
    static QString updateSplitTunnel(const QString &excludedCidrsJson,
                                     const QString &excludedDomainsJson);
    static QString setUserPolicyOverlay(bool policyDisabled, const QString &overlayJson);
    static QString getPolicyStatus();
    static QString getPolicyCategoryRules(const QString &code);
    static QString setPolicyCategoryEnabled(const QString &code, bool enabled);
    static QString testConnection(const QString &server, const QString &sni,
                                  const QString &fingerprint);
    static QString testConnectionFull(const QString &server, const QString &sni,
                                      const QString &fingerprint, const QString &transport,
                                      const QString &psk);
    static QString installAutostart();
    static QString uninstallAutostart();
    static bool isAutostartInstalled();

    // The opened library's file, "" while none is loaded.
    static QString loadedFileName();

    // Tests only: where to look instead of the bare name and the executable's folder. An empty
    // bareName skips the system search. std::nullopt restores the normal order.
    struct SearchOverride
    {
        QString bareName = {};
        QString folder = {};
    };
    static void setSearchOverride(std::optional<SearchOverride> search);
    // Tests only: forget the handle and every resolved export; the library stays mapped.
    static void forgetLibraryForTests();
};
