/*
 * Wraps the synchronous core binding in operations that the client can await or call directly. For
 * an awaited command, the call goes to onWorker as a lambda with its own copies of the arguments,
 * and the coroutine resumes with the core's text, which commandResult turns into a CommandResult.
 * Other methods call the binding in place. What the binding raises is either let through or turned
 * into a text, a neutral value or an "ffi_error" object, depending on the operation. No state is
 * kept between calls.
 */
#include "native/tavrin_bridge.h"

#include "native/core_console.h"
#include "native/stats_frame_stream.h"
#include "native/tavrin_ffi.h"
#include "util/async.h"
#include "util/record_fields.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

// An empty text is the core's success answer and becomes std::nullopt; a text such as "bad key"
// comes back unchanged as the failure.
TavrinBridge::CommandResult commandResult(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Call it inside a catch block only: elsewhere std::current_exception() is null and there is no
// error to describe.
QString currentErrorText()
{
    return describeException(std::current_exception());
}

QString compact(const ordered_json &object)
{
    return QString::fromStdString(object.dump());
}

// GCC 12 destroys coroutine temporaries twice when an exception passes a co_await on them, so
// every awaited task here is a named local and failures are handled after the catch.
QCoro::Task<TavrinBridge::CommandResult> workerCommand(std::function<QString()> call)
{
    // There is no catch here, so what the binding raises passes through the co_await to whoever
    // awaits the command.
    auto task = onWorker(std::move(call));
    const QString text = co_await std::move(task);
    co_return commandResult(text);
}

} // namespace

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::startDesktopVPN(TunnelConfig config)
{
    QString failure;
    try {
        // Built here: the JSON reads process-wide values a worker must not touch.
        const QString json = config.toJson();
        auto call = onWorker([json] { return TavrinFFI::startDesktopVPN(json); });
        const QString result = co_await std::move(call);
        co_return commandResult(result);
    } catch (...) {
        failure = currentErrorText();
    }
    // Returned without commandResult, so that even an empty error text counts as a failure and not
    // as success.
    co_return failure;
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::startTunnel(TunnelConfig config)
{
    QString failure;
    try {
        // Inside the try like the call itself, so an exception while the JSON is built also ends
        // up as the returned text.
        const QString json = config.toJson();
        CoreConsole::print(u"[tavrin-ffi] startTunnel called with: "_s + config.server() +
                           u" transport="_s + config.transport());
        auto call = onWorker([json] { return TavrinFFI::startTunnel(json); });
        const QString result = co_await std::move(call);
        CoreConsole::print(u"[tavrin-ffi] startTunnel result: \""_s + result + u'"');
        co_return commandResult(result);
    } catch (...) {
        failure = currentErrorText();
    }
    CoreConsole::print(u"[tavrin-ffi] startTunnel EXCEPTION: "_s + failure);
    co_return failure;
}

// Like the commands down to setPolicyCategoryEnabled, not a coroutine itself: it hands on the task
// of workerCommand, which takes the lambda by value. Such a lambda must capture copies, because
// the parameters here are gone before the worker may have run.
QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::stopTunnel()
{
    return workerCommand([] { return TavrinFFI::stopTunnel(); });
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::setKillSwitch(bool enabled)
{
    return workerCommand([enabled] { return TavrinFFI::setKillSwitch(enabled); });
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::setDnsUpstream(QString dnsUpstream)
{
    return workerCommand([dnsUpstream] { return TavrinFFI::setDnsUpstream(dnsUpstream); });
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::installAutostart()
{
    return workerCommand([] { return TavrinFFI::installAutostart(); });
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::uninstallAutostart()
{
    return workerCommand([] { return TavrinFFI::uninstallAutostart(); });
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::setPolicyCategoryEnabled(QString code,
                                                                                bool enabled)
{
    return workerCommand(
        [code, enabled] { return TavrinFFI::setPolicyCategoryEnabled(code, enabled); });
}

QCoro::Task<QString> TavrinBridge::getPolicyStatus()
{
    try {
        auto call = onWorker([] { return TavrinFFI::getPolicyStatus(); });
        const QString status = co_await std::move(call);
        co_return status;
    } catch (...) {
    }
    // Reached only when the call raised, and gives
    // {"active":false,"reason":"ffi_error","categories":[]}. Text that the core did return is
    // passed on unparsed, even when it is empty.
    auto status = ordered_json::object();
    status["active"] = false;
    status["reason"] = "ffi_error";
    status["categories"] = ordered_json::array();
    co_return compact(status);
}

QCoro::Task<QString> TavrinBridge::getPolicyCategoryRules(QString code)
{
    try {
        auto call = onWorker([code] { return TavrinFFI::getPolicyCategoryRules(code); });
        const QString rules = co_await std::move(call);
        co_return rules;
    } catch (...) {
    }
    // The lambda took a copy of `code`, so it is still intact here. For "ads" the result is
    // {"code":"ads","total":0,"offset":0,"rules":[],"reason":"ffi_error"}.
    auto page = ordered_json::object();
    page["code"] = code.toStdString();
    page["total"] = 0;
    page["offset"] = 0;
    page["rules"] = ordered_json::array();
    page["reason"] = "ffi_error";
    co_return compact(page);
}

QCoro::Task<ConnectionTestResult> TavrinBridge::testConnection(QString server, QString sni,
                                                               QString fingerprint,
                                                               QString transport, QString psk)
{
    QString failure;
    try {
        // Both conditions must hold: "obfs" with an empty key, or a key with another transport,
        // runs the short probe, which gets neither transport nor key.
        const bool full = transport == u"obfs" && !psk.isEmpty();
        auto call = onWorker([=] {
            return full ? TavrinFFI::testConnectionFull(server, sni, fingerprint, transport, psk)
                        : TavrinFFI::testConnection(server, sni, fingerprint);
        });
        const QString text = co_await std::move(call);
        // An empty text is not JSON; without this check the user would get a parser message
        // instead.
        if (text.isEmpty())
            co_return ConnectionTestResult{-1, u"No response"_s};
        const auto bytes = text.toUtf8();
        // Malformed JSON raises inside the try, so it gives latency -1 with the error text, just
        // like a failed call.
        co_return ConnectionTestResult::fromJson(
            ordered_json::parse(bytes.constBegin(), bytes.constEnd()));
    } catch (...) {
        failure = currentErrorText();
    }
    co_return ConnectionTestResult{-1, failure};
}

QCoro::Task<void> TavrinBridge::recoverNetworking()
{
    QString failure;
    try {
        auto call = onWorker([] { TavrinFFI::recoverNetworking(); });
        co_await std::move(call);
        // Leaves before the print below, which is for failures only. The task finishes normally
        // either way, so an awaiting caller cannot tell the two apart.
        co_return;
    } catch (...) {
        failure = currentErrorText();
    }
    CoreConsole::print(u"[tavrin-bridge] recoverNetworking failed: "_s + failure);
}

QString TavrinBridge::getConnectionState()
{
    return TavrinFFI::getConnectionState();
}

bool TavrinBridge::isAutostartInstalled()
{
    return TavrinFFI::isAutostartInstalled();
}

// parseStatsJson handles its own errors; the catch here is for the call into the core.
std::optional<TunnelStats> TavrinBridge::getStats()
{
    try {
        return parseStatsJson(TavrinFFI::getStats());
    } catch (...) {
        return std::nullopt;
    }
}

QString TavrinBridge::getListenAddr()
{
    try {
        return TavrinFFI::getListenAddr();
    } catch (...) {
        return {};
    }
}

// A text means either that the core objected or, with the fixed prefix, that it could not be
// asked. Only an empty answer from the core gives std::nullopt.
TavrinBridge::CommandResult TavrinBridge::verifyConfig(QString configJson)
{
    try {
        return commandResult(TavrinFFI::verifyConfig(configJson));
    } catch (...) {
        return u"config signature could not be checked: "_s + currentErrorText();
    }
}

TavrinBridge::CommandResult TavrinBridge::updateStrategies(QString strategiesJson)
{
    try {
        return commandResult(TavrinFFI::updateStrategies(strategiesJson));
    } catch (...) {
        return currentErrorText();
    }
}

TavrinBridge::CommandResult TavrinBridge::setUserPolicyOverlay(bool policyDisabled,
                                                               QString overlayJson)
{
    try {
        return commandResult(TavrinFFI::setUserPolicyOverlay(policyDisabled, overlayJson));
    } catch (...) {
        return currentErrorText();
    }
}

void TavrinBridge::updateDesktopSplitTunnel(QStringList excludedDomains, QStringList excludedCidrs)
{
    try {
        // Both parameters of the binding are strings, so the compiler would not notice if the two
        // lists were swapped.
        TavrinFFI::updateSplitTunnel(compact(RecordFields::toJsonArray(excludedCidrs)),
                                     compact(RecordFields::toJsonArray(excludedDomains)));
    } catch (...) {
        // The split tunnel is best effort; the next update sends the full lists again.
    }
}

QCoro::Task<TavrinBridge::CommandResult> TavrinBridge::removeVpnConfiguration()
{
    co_return std::nullopt;
}

// With a null parent the caller has to delete the stream. Each tick calls the core on the stream's
// own thread, so a slow answer holds up that event loop.
StatsFrameStream *TavrinBridge::statsFrames(QObject *parent, std::chrono::milliseconds interval)
{
    return new StatsFrameStream([] { return getStats(); }, interval, parent);
}

std::optional<TunnelStats> TavrinBridge::parseStatsJson(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        const auto bytes = text.toUtf8();
        const auto json = ordered_json::parse(bytes.constBegin(), bytes.constEnd());
        // Valid JSON such as [] or 5 is no frame either; fromJson sees only objects with at least
        // one field.
        if (!json.is_object() || json.empty())
            return std::nullopt;
        return TunnelStats::fromJson(json);
    } catch (...) {
        return std::nullopt;
    }
}
