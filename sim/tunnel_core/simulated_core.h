#pragma once

#include "socks_relay.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The behaviour behind the exports: a tunnel that is a real SOCKS5 relay on loopback, and every
// host-level setting (system-wide mode, kill switches, DNS, IPv6, split tunnel, autostart)
// recorded instead of applied.
class SimulatedCore final
{
public:
    SimulatedCore();
    ~SimulatedCore();
    SimulatedCore(const SimulatedCore &) = delete;
    SimulatedCore &operator=(const SimulatedCore &) = delete;

    std::string start(const std::string &configJson, bool desktop);
    std::string stop();
    std::string stats();
    std::string connectionState() const;
    std::string listenAddr() const;
    std::string recoverNetworking();
    std::string setKillSwitch(bool on);
    std::string setDnsUpstream(const std::string &server);
    std::string updateStrategies(const std::string &strategiesJson);
    std::string verifyConfig(const std::string &configJson) const;
    std::string updateSplitTunnel(const std::string &cidrsJson, const std::string &domainsJson);
    std::string setUserPolicyOverlay(bool policyDisabled, const std::string &overlayJson);
    std::string policyStatus() const;
    std::string policyCategoryRules(const std::string &code) const;
    std::string setPolicyCategoryEnabled(const std::string &code, bool enabled);
    std::string testConnection(const std::string &server, const std::string &sni,
                               const std::string &fingerprint,
                               const std::optional<std::string> &transport, bool pskGiven);
    std::string installAutostart(const std::string &argument);
    std::string uninstallAutostart();
    bool autostartInstalled() const;

    // Steering from the control export.
    void reset();
    void setConnectionStateOverride(std::optional<std::string> word);
    void queueStats(std::deque<std::string> frames);
    // Returns "" or why the bundle was refused.
    std::string setPolicyBundle(const nlohmann::json &bundle);
    void setVerifyKeyOverride(std::optional<std::string> key);
    void setKillSwitchError(std::string error);
    void setProbeTimeoutMs(int ms);
    void setSpeedTestSettings(const SpeedTestEndpoint::Settings &settings);
    nlohmann::ordered_json snapshot() const;

    // The key a fresh core checks signatures with: the environment's TAVRIN_STUB_VERIFY_KEY when
    // set, else the built-in one.
    static std::string defaultVerifyKey();

private:
    struct Recorded
    {
        bool desktop = false;
        std::string server;
        std::string transport;
        bool killSwitch = false;
        bool systemKillSwitch = false;
        std::string killSwitchError;
        std::string dnsUpstream;
        bool disableIpv6 = false;
        nlohmann::json splitCidrs = nlohmann::json::array();
        nlohmann::json splitDomains = nlohmann::json::array();
        nlohmann::json strategies = nlohmann::json::array();
        bool policyDisabled = false;
        nlohmann::json policyOverlay = nlohmann::json::array();
        std::map<std::string, bool> categoryEnabled;
        bool autostart = false;
        std::string autostartArgument;
        int recoverCalls = 0;
        nlohmann::json lastProbe;
    };

    std::string startLocked(const std::string &configJson, bool desktop);
    // Only with m_lifecycle held: a stop in the middle of a start would be lost.
    void dropTunnel();

    std::mutex m_lifecycle; // serialises start and stop; never taken by the quick exports
    mutable std::mutex m_mutex;
    std::unique_ptr<SocksRelay> m_relay;
    std::chrono::steady_clock::time_point m_startedAt;
    Recorded m_recorded;
    std::optional<std::string> m_stateOverride;
    std::deque<std::string> m_statsQueue;
    nlohmann::json m_policy;
    std::optional<std::string> m_verifyKeyOverride;
    int m_probeTimeoutMs = 3000;
    SpeedTestEndpoint::Settings m_speedTest;
};
