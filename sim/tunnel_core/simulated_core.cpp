/*
 * Simulates the tunnel: start() opens a real relay on loopback, while system settings are only
 * written to m_recorded, where stats(), policyStatus() and snapshot() read them back. Commands
 * return an empty string on success and a reason otherwise. m_lifecycle serialises start, stop and
 * reset; m_mutex guards the rest of the state and is held briefly, never while a relay opens or
 * closes or a probe connects, so queries can answer meanwhile. Where both are needed, m_lifecycle
 * is taken first. Steering calls override what queries report until reset() puts the defaults
 * back.
 */
#include "simulated_core.h"

#include "config_signing.h"
#include "loopback_address.h"
#include "tcp_connect.h"

#include <algorithm>
#include <cstdlib>

#ifndef TAVRIN_CONFIG_VERIFY_KEY
#define TAVRIN_CONFIG_VERIFY_KEY ""
#endif

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr char kDefaultListen[] = "127.0.0.1:10800";

// A missing key, a null and a value of the wrong type all give the fallback. So {"server": 5}
// counts as having no server, and "kill_switch": 1 reads as false because a number does not
// convert to bool. A value that is not an object also gives the fallback, since find() then
// returns end().
template<typename T>
T member(const Json &object, const char *key, T fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    try {
        return it->get<T>();
    } catch (const Json::exception &) {
        return fallback;
    }
}

// Only the container is checked; elements may be of any type, so readers must cope with that.
Json arrayMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : Json::array();
}

// Success has no "error" member; the failing callers pass -1 as the latency.
std::string probeResult(long long latencyMs, const std::string &error)
{
    OrderedJson result;
    result["latency_ms"] = latencyMs;
    if (!error.empty())
        result["error"] = error;
    return result.dump();
}

// "categories" is a list, while "rules" is an object keyed by category code; policyCategoryRules()
// depends on that shape.
Json defaultPolicy()
{
    return Json{{"active", false},
                {"reason", ""},
                {"categories", Json::array()},
                {"rules", Json::object()}};
}

} // namespace

SimulatedCore::SimulatedCore()
    : m_policy(defaultPolicy())
{
}

SimulatedCore::~SimulatedCore()
{
    dropTunnel();
}

std::string SimulatedCore::defaultVerifyKey()
{
    // Read from the environment on each call and not cached; a variable that is set but empty
    // counts as unset.
    if (const char *key = std::getenv("TAVRIN_STUB_VERIFY_KEY"); key && *key)
        return key;
    return TAVRIN_CONFIG_VERIFY_KEY;
}

std::string SimulatedCore::start(const std::string &configJson, bool desktop)
{
    std::lock_guard lifecycle(m_lifecycle);
    return startLocked(configJson, desktop);
}

// All config checks come before the old relay is touched, so a refused config leaves a running
// tunnel up. Failing to open the new relay is different: the old one is already gone, so no tunnel
// remains, and m_recorded still describes the previous start.
std::string SimulatedCore::startLocked(const std::string &configJson, bool desktop)
{
    // With false as the last argument, malformed JSON yields a discarded value instead of an
    // exception.
    const auto config = Json::parse(configJson, nullptr, false);
    if (config.is_discarded())
        return "invalid config json";
    if (!config.is_object())
        return "config is not an object";
    const auto server = member<std::string>(config, "server", "");
    if (server.empty())
        return "config has no server";
    const auto listenText = member<std::string>(config, "listen", kDefaultListen);
    // Port 0 is accepted here, unlike in setDnsUpstream() and testConnection().
    const auto listen = LoopbackAddress::parse(listenText, true);
    if (!listen)
        return "invalid listen address: " + listenText;
    // Host names other than "localhost" also end here: parse() accepts them with ipv4 0, which is
    // not loopback.
    if (!listen->isLoopback())
        return "listen address must be loopback: " + listenText;

    // A start while running replaces the tunnel, so the old listener is closed first.
    std::unique_ptr<SocksRelay> old;
    {
        std::lock_guard lock(m_mutex);
        // The relay is taken out under the lock but closed after it is released. Until the new one
        // is installed, queries see no tunnel.
        old = std::move(m_relay);
    }
    if (old)
        old->close();
    old.reset();

    std::string error;
    auto relay = SocksRelay::open(*listen, error);
    if (!relay)
        return error;

    std::lock_guard lock(m_mutex);
    // Done under the same lock that installs the relay, so a concurrent setSpeedTestSettings()
    // either changes the value read here or finds the new relay in place.
    relay->setSpeedTestSettings(m_speedTest);
    m_relay = std::move(relay);
    m_startedAt = std::chrono::steady_clock::now();
    // Fields missing from the config are reset to their defaults, so values set earlier through
    // setKillSwitch(), setDnsUpstream() or updateStrategies() do not survive a start. The policy
    // choices, autostart, kill switch error and recover count are not touched.
    m_recorded.desktop = desktop;
    m_recorded.server = server;
    m_recorded.transport = member<std::string>(config, "transport", "tls");
    m_recorded.killSwitch = member<bool>(config, "kill_switch", false);
    m_recorded.systemKillSwitch = member<bool>(config, "system_kill_switch", false);
    m_recorded.dnsUpstream = member<std::string>(config, "dns_upstream", "");
    m_recorded.disableIpv6 = member<bool>(config, "disable_ipv6", false);
    m_recorded.splitCidrs = arrayMember(config, "split_tunnel_cidrs");
    m_recorded.splitDomains = arrayMember(config, "split_tunnel_domains");
    m_recorded.strategies = arrayMember(config, "strategies");
    return {};
}

// Stopping with no tunnel running is also a success.
std::string SimulatedCore::stop()
{
    std::lock_guard lifecycle(m_lifecycle);
    dropTunnel();
    return {};
}

// Leaves m_recorded alone apart from the desktop flag, so snapshot() still shows the last server
// and settings after a stop. Takes m_mutex itself, so the caller must not hold it.
void SimulatedCore::dropTunnel()
{
    std::unique_ptr<SocksRelay> relay;
    {
        std::lock_guard lock(m_mutex);
        relay = std::move(m_relay);
        m_recorded.desktop = false;
    }
    if (relay)
        relay->close();
}

std::string SimulatedCore::stats()
{
    std::lock_guard lock(m_mutex);
    // Queued frames come first and are returned verbatim, one per call, even when no tunnel is
    // running.
    if (!m_statsQueue.empty()) {
        auto frame = std::move(m_statsQueue.front());
        m_statsQueue.pop_front();
        return frame;
    }
    if (!m_relay)
        return "{}";
    const auto counters = m_relay->counters();
    // The override changes the reported word only, not the relay: "reconnecting" gives
    // "connected": false while the counters keep coming from the live relay.
    const auto word = m_stateOverride.value_or("connected");
    const bool killSwitch = m_recorded.killSwitch || m_recorded.systemKillSwitch;
    OrderedJson frame;
    frame["bytes_up"] = counters.bytesUp;
    frame["bytes_down"] = counters.bytesDown;
    frame["connected"] = word == "connected";
    frame["conn_state"] = word;
    frame["kill_switch"] = killSwitch;
    // With a switch on and an error recorded, the frame says kill_switch true, armed false, plus
    // the error. With both switches off the error is reported as empty, though it stays recorded.
    frame["kill_switch_armed"] = killSwitch && m_recorded.killSwitchError.empty();
    frame["kill_switch_error"] = killSwitch ? m_recorded.killSwitchError : std::string();
    frame["transport"] = m_recorded.transport;
    // Whole seconds, rounded down: 1.9 s reports 1. The steady clock keeps uptime unaffected by
    // changes to the system time.
    frame["uptime_seconds"] = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now() - m_startedAt)
                                  .count();
    frame["active_streams"] = counters.activeStreams;
    frame["connection_count"] = counters.connectionCount;
    return frame.dump();
}

std::string SimulatedCore::connectionState() const
{
    std::lock_guard lock(m_mutex);
    // The override wins even without a tunnel, so this can say "connected" while stats() returns
    // "{}".
    if (m_stateOverride)
        return *m_stateOverride;
    return m_relay ? "connected" : "disconnected";
}

std::string SimulatedCore::listenAddr() const
{
    std::lock_guard lock(m_mutex);
    return m_relay ? m_relay->address() : std::string();
}

// Only counts the call; the count shows up in snapshot() as "recover_calls".
std::string SimulatedCore::recoverNetworking()
{
    std::lock_guard lock(m_mutex);
    ++m_recorded.recoverCalls;
    return {};
}

std::string SimulatedCore::setKillSwitch(bool on)
{
    std::lock_guard lock(m_mutex);
    m_recorded.killSwitch = on;
    return {};
}

std::string SimulatedCore::setDnsUpstream(const std::string &server)
{
    // Checks the form and a non-zero port. The host need not be loopback, because the server is
    // only recorded and never contacted here.
    if (!LoopbackAddress::parse(server, false))
        return "invalid DNS upstream: " + server;
    std::lock_guard lock(m_mutex);
    m_recorded.dnsUpstream = server;
    return {};
}

// The new array replaces the old one as a whole; a refused text leaves the old one in force.
std::string SimulatedCore::updateStrategies(const std::string &strategiesJson)
{
    const auto strategies = Json::parse(strategiesJson, nullptr, false);
    if (strategies.is_discarded() || !strategies.is_array())
        return "strategies must be a JSON array";
    std::lock_guard lock(m_mutex);
    m_recorded.strategies = strategies;
    return {};
}

std::string SimulatedCore::verifyConfig(const std::string &configJson) const
{
    std::string key;
    {
        // The key is copied under the lock so that the verification itself runs without blocking
        // other calls.
        std::lock_guard lock(m_mutex);
        key = m_verifyKeyOverride.value_or(defaultVerifyKey());
    }
    return ConfigSigning::verifyConfig(configJson, key);
}

std::string SimulatedCore::updateSplitTunnel(const std::string &cidrsJson,
                                             const std::string &domainsJson)
{
    const auto cidrs = Json::parse(cidrsJson, nullptr, false);
    const auto domains = Json::parse(domainsJson, nullptr, false);
    // Both lists are checked before either is stored, so a bad domain list also leaves the
    // addresses unchanged.
    if (cidrs.is_discarded() || !cidrs.is_array() || domains.is_discarded() || !domains.is_array())
        return "split tunnel lists must be JSON arrays";
    std::lock_guard lock(m_mutex);
    m_recorded.splitCidrs = cidrs;
    m_recorded.splitDomains = domains;
    return {};
}

std::string SimulatedCore::setUserPolicyOverlay(bool policyDisabled, const std::string &overlayJson)
{
    const auto overlay = Json::parse(overlayJson, nullptr, false);
    // A refused overlay leaves the disabled flag as it was too.
    if (overlay.is_discarded() || !overlay.is_array())
        return "policy overlay must be a JSON array";
    std::lock_guard lock(m_mutex);
    m_recorded.policyDisabled = policyDisabled;
    m_recorded.policyOverlay = overlay;
    return {};
}

std::string SimulatedCore::policyStatus() const
{
    std::lock_guard lock(m_mutex);
    OrderedJson status;
    status["active"] = member<bool>(m_policy, "active", false);
    status["reason"] = member<std::string>(m_policy, "reason", "");
    auto categories = OrderedJson::array();
    for (const auto &category : arrayMember(m_policy, "categories")) {
        // Going through text converts the value to the ordered JSON type used for replies.
        auto entry = OrderedJson::parse(category.dump());
        if (entry.is_object()) {
            const auto code = member<std::string>(category, "code", "");
            // The user's choice replaces the bundle's own value: a category with "enabled": true
            // that was switched off is reported with "enabled" and "user_override" both false.
            // Without a choice, "user_override" is absent.
            if (const auto it = m_recorded.categoryEnabled.find(code);
                it != m_recorded.categoryEnabled.end()) {
                entry["enabled"] = it->second;
                entry["user_override"] = it->second;
            }
        }
        categories.push_back(std::move(entry));
    }
    status["categories"] = std::move(categories);
    return status.dump();
}

// An unknown code is not an error; it gives an empty page with total 0. All rules come in one
// page, so the offset is always 0.
std::string SimulatedCore::policyCategoryRules(const std::string &code) const
{
    std::lock_guard lock(m_mutex);
    Json rules = Json::array();
    if (const auto all = m_policy.find("rules"); all != m_policy.end() && all->is_object())
        rules = arrayMember(*all, code.c_str());
    OrderedJson page;
    page["code"] = code;
    page["total"] = rules.size();
    page["offset"] = 0;
    page["rules"] = OrderedJson::parse(rules.dump());
    return page.dump();
}

// Accepts only codes listed in the current bundle. With the default policy, which lists none,
// every code is refused.
std::string SimulatedCore::setPolicyCategoryEnabled(const std::string &code, bool enabled)
{
    std::lock_guard lock(m_mutex);
    const auto categories = arrayMember(m_policy, "categories");
    const bool known = std::any_of(categories.begin(), categories.end(), [&](const Json &c) {
        return member<std::string>(c, "code", "") == code;
    });
    if (!known)
        return "unknown policy category: " + code;
    m_recorded.categoryEnabled[code] = enabled;
    return {};
}

std::string SimulatedCore::testConnection(const std::string &server, const std::string &sni,
                                          const std::string &fingerprint,
                                          const std::optional<std::string> &transport,
                                          bool pskGiven)
{
    int timeoutMs = 0;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the connect below, which may last as long as the timeout, runs without
        // the lock.
        timeoutMs = m_probeTimeoutMs;
        Json probe{{"server", server}, {"sni", sni}, {"fingerprint", fingerprint}};
        if (transport) {
            probe["transport"] = *transport;
            probe["psk_given"] = pskGiven;
        }
        // Recorded before the address is checked, so snapshot() shows refused probes as well.
        m_recorded.lastProbe = std::move(probe);
    }
    const auto address = LoopbackAddress::parse(server, false);
    if (!address)
        return probeResult(-1, "invalid server address: " + server);
    if (!address->isLoopback())
        return probeResult(-1, "server is not on loopback: " + server);

    const auto began = std::chrono::steady_clock::now();
    const auto connected = connectTcp(address->ipv4, address->port, timeoutMs);
    const auto elapsed = std::chrono::steady_clock::now() - began;
    if (connected.socket == SocketCompat::kInvalid)
        return probeResult(-1, connected.error);
    SocketCompat::closeSocket(connected.socket);
    // A loopback connect takes well under a millisecond; a latency of 0 would read as "no
    // measurement", so the measured time is rounded up.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // Rounds up to whole milliseconds: 1 µs gives 1 and 1001 µs gives 2. The max() covers an
    // elapsed time of 0 µs, which would still come out as 0.
    return probeResult(std::max<long long>(1, (micros + 999) / 1000), {});
}

std::string SimulatedCore::installAutostart(const std::string &argument)
{
    std::lock_guard lock(m_mutex);
    m_recorded.autostart = true;
    m_recorded.autostartArgument = argument;
    return {};
}

// The argument stays recorded, so snapshot() keeps showing it after autostart is removed.
std::string SimulatedCore::uninstallAutostart()
{
    std::lock_guard lock(m_mutex);
    m_recorded.autostart = false;
    return {};
}

bool SimulatedCore::autostartInstalled() const
{
    std::lock_guard lock(m_mutex);
    return m_recorded.autostart;
}

void SimulatedCore::reset()
{
    std::lock_guard lifecycle(m_lifecycle);
    // Must come before m_mutex is locked: dropTunnel() locks it too, and a std::mutex cannot be
    // locked twice by one thread.
    dropTunnel();
    std::lock_guard lock(m_mutex);
    m_recorded = Recorded{};
    m_stateOverride.reset();
    m_statsQueue.clear();
    m_policy = defaultPolicy();
    m_verifyKeyOverride.reset();
    // Has to match the member's initial value in the header, so that a reset core behaves like a
    // fresh one.
    m_probeTimeoutMs = 3000;
    m_speedTest = SpeedTestEndpoint::Settings{};
}

// Passing std::nullopt returns to the state derived from the relay.
void SimulatedCore::setConnectionStateOverride(std::optional<std::string> word)
{
    std::lock_guard lock(m_mutex);
    m_stateOverride = std::move(word);
}

// Appends behind frames still waiting; it does not replace them.
void SimulatedCore::queueStats(std::deque<std::string> frames)
{
    std::lock_guard lock(m_mutex);
    for (auto &frame : frames)
        m_statsQueue.push_back(std::move(frame));
}

// Only the outer type is checked, as the readers fall back on missing or mistyped members. The
// user's category choices are cleared because they were made against the previous bundle's
// categories.
std::string SimulatedCore::setPolicyBundle(const nlohmann::json &bundle)
{
    if (!bundle.is_object())
        return "policy bundle must be an object";
    std::lock_guard lock(m_mutex);
    m_policy = bundle;
    m_recorded.categoryEnabled.clear();
    return {};
}

void SimulatedCore::setVerifyKeyOverride(std::optional<std::string> key)
{
    std::lock_guard lock(m_mutex);
    m_verifyKeyOverride = std::move(key);
}

// Survives start and stop; it lasts until it is set again or reset() runs.
void SimulatedCore::setKillSwitchError(std::string error)
{
    std::lock_guard lock(m_mutex);
    m_recorded.killSwitchError = std::move(error);
}

void SimulatedCore::setProbeTimeoutMs(int ms)
{
    std::lock_guard lock(m_mutex);
    m_probeTimeoutMs = ms;
}

// A running relay gets the settings at once; otherwise they wait for the next start.
void SimulatedCore::setSpeedTestSettings(const SpeedTestEndpoint::Settings &settings)
{
    std::lock_guard lock(m_mutex);
    m_speedTest = settings;
    if (m_relay)
        m_relay->setSpeedTestSettings(settings);
}

// Built under one lock, so the fields belong to the same moment. Server and transport outlive a
// stop; "running" and "listen" tell whether a tunnel exists.
nlohmann::ordered_json SimulatedCore::snapshot() const
{
    std::lock_guard lock(m_mutex);
    OrderedJson state;
    state["running"] = m_relay != nullptr;
    state["desktop"] = m_recorded.desktop;
    state["listen"] = m_relay ? m_relay->address() : std::string();
    state["server"] = m_recorded.server;
    state["transport"] = m_recorded.transport;
    state["kill_switch"] = m_recorded.killSwitch;
    state["system_kill_switch"] = m_recorded.systemKillSwitch;
    state["dns_upstream"] = m_recorded.dnsUpstream;
    state["disable_ipv6"] = m_recorded.disableIpv6;
    state["split_tunnel_cidrs"] = OrderedJson::parse(m_recorded.splitCidrs.dump());
    state["split_tunnel_domains"] = OrderedJson::parse(m_recorded.splitDomains.dump());
    state["strategies"] = OrderedJson::parse(m_recorded.strategies.dump());
    state["policy_disabled"] = m_recorded.policyDisabled;
    state["policy_overlay"] = OrderedJson::parse(m_recorded.policyOverlay.dump());
    state["category_enabled"] = m_recorded.categoryEnabled;
    state["autostart"] = m_recorded.autostart;
    state["autostart_argument"] = m_recorded.autostartArgument;
    state["recover_calls"] = m_recorded.recoverCalls;
    state["last_probe"] = OrderedJson::parse(m_recorded.lastProbe.dump());
    state["verify_key"] = m_verifyKeyOverride.value_or(defaultVerifyKey());
    return state;
}
