// The exported C functions: each one records its call, honours holds and scripted steps, then
// runs the simulated behaviour. Nothing here throws across the C boundary.
#include "command_dispatcher.h"
#include "stub_control.h"
#include "stub_runtime.h"

#include <chrono>
#include <exception>
#include <optional>
#include <thread>

namespace {

// A null pointer and an empty string look the same from here on. The copy also means later steps
// no longer read the caller's buffer.
std::string arg(const char *text)
{
    return text ? std::string(text) : std::string();
}

// Lines from the control file run through the same executeText() as TavrinStubControl; the reply
// to each is dropped here.
void applyControlFile(StubRuntime &rt)
{
    rt.controlFile.poll(
        [&rt](const std::string &line) { CommandDispatcher(rt).executeText(line); });
}

// The order matters. The control file is applied first so that a hold or step it sets can affect
// this very call. The call is recorded before the wait, so a held call is already in the journal,
// and the step is fetched after the wait, so one scripted during the hold still counts. The
// arguments are recorded as given, so the caller must have masked secrets already.
std::optional<ExportScripts::Step> enter(StubRuntime &rt, const char *name,
                                         std::vector<std::string> maskedArgs)
{
    applyControlFile(rt);
    rt.journal.record(name, std::move(maskedArgs));
    rt.scripts.waitWhileHeld(name);
    auto step = rt.scripts.next(name);
    // The delay blocks the calling thread. A step with a delay but no result only slows the call
    // down; the simulated behaviour still runs afterwards.
    if (step && step->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(step->delayMs));
    return step;
}

// How a command's line in the core log reads; queries leave no line.
struct LogLine
{
    std::string summary;
    bool probe = false; // a connection test: its result is the measurement, not an error
};

// A null result stands for a scripted null answer and is logged as "no answer"; an empty string is
// passed on unchanged.
void logCommand(StubRuntime &rt, const std::optional<LogLine> &line, const char *result)
{
    if (!line)
        return;
    if (line->probe)
        rt.log.write("INFO", line->summary + ": " + (result ? result : "no answer"));
    else
        rt.log.command(line->summary, result ? result : "no answer");
}

// Shared body of the exports that return text. A scripted result replaces the call to real()
// entirely, so the simulated core's state does not change in that case. The text is handed out
// through the ledger, and the caller gives it back with TavrinFreeString. real() runs before this
// returns, which is why the exports can capture their locals by reference.
template<typename Real>
char *textExport(const char *name, std::vector<std::string> maskedArgs, Real real,
                 std::optional<LogLine> line = std::nullopt)
{
    auto &rt = StubRuntime::instance();
    std::string text;
    try {
        const auto step = enter(rt, name, std::move(maskedArgs));
        if (step && step->hasResult) {
            // A scripted null is returned without going through the ledger, so there is nothing
            // for the caller to free.
            if (step->null) {
                logCommand(rt, line, nullptr);
                return nullptr;
            }
            // A number wins over bytes: a step holding the number 7 returns "7" whatever its bytes
            // are.
            text = step->number ? std::to_string(*step->number) : step->bytes;
        } else {
            text = real(rt);
        }
    } catch (const std::exception &e) {
        // The failure becomes the returned text. For commands, where the core answers success with
        // an empty string, the caller therefore sees it as an error message.
        text = std::string("stand-in core error: ") + e.what();
    } catch (...) {
        text = "stand-in core error";
    }
    logCommand(rt, line, text.c_str());
    return rt.ledger.give(text);
}

} // namespace

// Threads that make the first call together still get one runtime, because a function-local static
// is initialised once and the others wait for it.
StubRuntime &StubRuntime::instance()
{
    // Never destroyed: exports may still be called from threads while the process exits.
    static auto *runtime = new StubRuntime();
    return *runtime;
}

extern "C" {

// Goes straight to the ledger, without enter(), so freeing is not journaled and cannot be held,
// delayed or scripted.
void TavrinFreeString(char *text)
{
    StubRuntime::instance().ledger.release(text);
}

char *TavrinGetConnectionState()
{
    return textExport("TavrinGetConnectionState", {},
                      [](StubRuntime &rt) { return rt.core.connectionState(); });
}

char *TavrinRecoverNetworking()
{
    return textExport(
        "TavrinRecoverNetworking", {}, [](StubRuntime &rt) { return rt.core.recoverNetworking(); },
        LogLine{"recover networking"});
}

// Differs from TavrinStartTunnel in the flag given to start(), which the core merely records, and
// in the names and log text. Both open the same loopback relay.
char *TavrinStartDesktopVPN(char *configJson)
{
    const auto config = arg(configJson);
    return textExport(
        "TavrinStartDesktopVPN", {CallJournal::maskJsonText(config)},
        [&](StubRuntime &rt) { return rt.core.start(config, true); },
        LogLine{"start system-wide tunnel, " + CoreLog::describeConfig(config)});
}

char *TavrinStartTunnel(char *configJson)
{
    const auto config = arg(configJson);
    return textExport(
        "TavrinStartTunnel", {CallJournal::maskJsonText(config)},
        [&](StubRuntime &rt) { return rt.core.start(config, false); },
        LogLine{"start local proxy tunnel, " + CoreLog::describeConfig(config)});
}

char *TavrinStopTunnel()
{
    return textExport(
        "TavrinStopTunnel", {}, [](StubRuntime &rt) { return rt.core.stop(); },
        LogLine{"stop tunnel"});
}

char *TavrinGetStats()
{
    return textExport("TavrinGetStats", {}, [](StubRuntime &rt) { return rt.core.stats(); });
}

#ifndef TAVRIN_STUB_WITHOUT_GET_LISTEN_ADDR
char *TavrinGetListenAddr()
{
    return textExport("TavrinGetListenAddr", {},
                      [](StubRuntime &rt) { return rt.core.listenAddr(); });
}
#endif

// Any non-zero value means on, but the journal keeps the number as passed: 5 is recorded as "5"
// and switches on.
char *TavrinSetKillSwitch(std::int32_t on)
{
    return textExport(
        "TavrinSetKillSwitch", {std::to_string(on)},
        [on](StubRuntime &rt) { return rt.core.setKillSwitch(on != 0); },
        LogLine{on ? "kill switch on" : "kill switch off"});
}

char *TavrinSetDNSUpstream(char *server)
{
    const auto text = arg(server);
    return textExport(
        "TavrinSetDNSUpstream", {text},
        [&](StubRuntime &rt) { return rt.core.setDnsUpstream(text); },
        LogLine{"DNS upstream " + (text.empty() ? std::string("system") : text)});
}

char *TavrinUpdateStrategies(char *strategiesJson)
{
    const auto text = arg(strategiesJson);
    return textExport(
        "TavrinUpdateStrategies", {CallJournal::maskJsonText(text)},
        [&](StubRuntime &rt) { return rt.core.updateStrategies(text); },
        LogLine{"update strategies (" + std::to_string(CoreLog::countItems(text)) + ")"});
}

// The second argument is journaled and goes no further; the core's check sees just the config.
char *TavrinVerifyConfig(char *configJson, char *reserved)
{
    const auto text = arg(configJson);
    return textExport("TavrinVerifyConfig", {CallJournal::maskJsonText(text), arg(reserved)},
                      [&](StubRuntime &rt) { return rt.core.verifyConfig(text); });
}

char *TavrinUpdateSplitTunnel(char *cidrsJson, char *domainsJson)
{
    const auto cidrs = arg(cidrsJson);
    const auto domains = arg(domainsJson);
    return textExport(
        "TavrinUpdateSplitTunnel", {cidrs, domains},
        [&](StubRuntime &rt) { return rt.core.updateSplitTunnel(cidrs, domains); },
        LogLine{"split tunnel: " + std::to_string(CoreLog::countItems(cidrs)) + " addresses, " +
                std::to_string(CoreLog::countItems(domains)) + " domains"});
}

// The flag is inverted compared with the other switches: 1 disables the policy and logs "policy
// off".
char *TavrinSetUserPolicyOverlay(std::int32_t policyDisabled, char *overlayJson)
{
    const auto overlay = arg(overlayJson);
    return textExport(
        "TavrinSetUserPolicyOverlay",
        {std::to_string(policyDisabled), CallJournal::maskJsonText(overlay)},
        [&](StubRuntime &rt) { return rt.core.setUserPolicyOverlay(policyDisabled != 0, overlay); },
        LogLine{"policy overlay: " + std::to_string(CoreLog::countItems(overlay)) +
                " rules, policy " + (policyDisabled ? "off" : "on")});
}

char *TavrinGetPolicyStatus()
{
    return textExport("TavrinGetPolicyStatus", {},
                      [](StubRuntime &rt) { return rt.core.policyStatus(); });
}

char *TavrinGetPolicyCategoryRules(char *code)
{
    const auto text = arg(code);
    return textExport("TavrinGetPolicyCategoryRules", {text},
                      [&](StubRuntime &rt) { return rt.core.policyCategoryRules(text); });
}

// The integer is converted to bool on its way into the core, so any non-zero value enables the
// category.
char *TavrinSetPolicyCategoryEnabled(char *code, std::int32_t on)
{
    const auto text = arg(code);
    return textExport(
        "TavrinSetPolicyCategoryEnabled", {text, std::to_string(on)},
        [&](StubRuntime &rt) { return rt.core.setPolicyCategoryEnabled(text, on); },
        LogLine{"policy category " + text + (on ? " on" : " off")});
}

// Passing no transport makes the core leave "transport" and "psk_given" out of its recorded probe,
// which tells this call apart from TavrinTestConnectionFull.
char *TavrinTestConnection(char *server, char *sni, char *fingerprint)
{
    const auto host = arg(server);
    const auto name = arg(sni);
    const auto print = arg(fingerprint);
    return textExport(
        "TavrinTestConnection", {host, name, print},
        [&](StubRuntime &rt) {
            return rt.core.testConnection(host, name, print, std::nullopt, false);
        },
        LogLine{"connection test " + host, true});
}

char *TavrinTestConnectionFull(char *server, char *sni, char *fingerprint, char *transport,
                               char *psk)
{
    const auto host = arg(server);
    const auto name = arg(sni);
    const auto print = arg(fingerprint);
    const auto via = arg(transport);
    // The core learns only whether a key was given, with null and empty both counting as not
    // given. The key text itself goes no further than maskSecret() for the journal.
    const bool pskGiven = psk && *psk;
    return textExport(
        "TavrinTestConnectionFull", {host, name, print, via, CallJournal::maskSecret(arg(psk))},
        [&](StubRuntime &rt) { return rt.core.testConnection(host, name, print, via, pskGiven); },
        LogLine{"connection test " + host + (via.empty() ? "" : " over " + via), true});
}

char *TavrinInstallAutostart(char *argument)
{
    const auto text = arg(argument);
    return textExport(
        "TavrinInstallAutostart", {text},
        [&](StubRuntime &rt) { return rt.core.installAutostart(text); },
        LogLine{"install start with the system"});
}

char *TavrinUninstallAutostart()
{
    return textExport(
        "TavrinUninstallAutostart", {},
        [](StubRuntime &rt) { return rt.core.uninstallAutostart(); },
        LogLine{"remove start with the system"});
}

// Returns an integer, so it cannot use textExport() and repeats its steps: enter(), then the
// scripted result, then the core.
std::int32_t TavrinIsAutostartInstalled()
{
    auto &rt = StubRuntime::instance();
    try {
        const auto step = enter(rt, "TavrinIsAutostartInstalled", {});
        if (step && step->hasResult)
            return step->number.value_or(step->bytes.empty() || step->bytes == "0" ? 0 : 1);
        return rt.core.autostartInstalled() ? 1 : 0;
    } catch (...) {
        // Any exception reads as "not installed", since the integer has no room for an error text.
        return 0;
    }
}

// Skips enter(), so a control command still gets through while exports are held, uses up no
// scripted step and is not journaled as a call.
char *TavrinStubControl(const char *commandJson)
{
    auto &rt = StubRuntime::instance();
    try {
        return rt.ledger.give(CommandDispatcher(rt).executeText(arg(commandJson)), false);
    } catch (const std::exception &e) {
        // The replace handler swaps invalid UTF-8 in the exception text for a substitute
        // character. With the default handler dump() would throw on it, here inside the catch
        // block.
        return rt.ledger.give(nlohmann::json{{"ok", false}, {"error", e.what()}}.dump(
                                  -1, ' ', false, nlohmann::json::error_handler_t::replace),
                              false);
    }
}

} // extern "C"
