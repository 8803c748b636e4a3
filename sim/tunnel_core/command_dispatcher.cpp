/*
 * Turns one JSON control command into calls on the shared runtime and answers with an object whose
 * "ok" member tells how it went. executeText handles the text form and passes the parsed value to
 * execute, which compares the "cmd" word with one branch after another; each branch returns its
 * own response. Members that a branch requires are checked before the runtime is called, and a
 * failed check returns an error text. The dispatcher keeps just a reference to the runtime, so the
 * runtime must outlive it, and it takes no lock itself.
 */
#include "command_dispatcher.h"

#include "stub_runtime.h"

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

// Each inner pair starts with a string, so the JSON library builds an object, not an array; the
// ordered type keeps "ok" in front of "error".
OrderedJson failure(const std::string &error)
{
    return OrderedJson{{"ok", false}, {"error", error}};
}

OrderedJson success()
{
    return OrderedJson{{"ok", true}};
}

// A missing "export" and one that is not a string both give "", so callers need a single empty
// test to reject either.
std::string exportName(const Json &command)
{
    const auto it = command.find("export");
    return it != command.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Two cases return std::nullopt, and `ok` tells them apart: an absent or null member leaves it
// true, while a number, object or other non-string sets it false. Callers must look at `ok` before
// they use the result.
std::optional<std::string> optionalText(const Json &command, const char *key, bool &ok)
{
    ok = true;
    const auto it = command.find(key);
    if (it == command.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return it->get<std::string>();
}

} // namespace

std::string CommandDispatcher::executeText(const std::string &commandJson)
{
    // The false argument turns parse exceptions off; bad text comes back as a discarded value,
    // which the next line turns into an ordinary failure response.
    const auto command = Json::parse(commandJson, nullptr, false);
    const auto response = command.is_discarded() ? failure("invalid json") : execute(command);
    // Strings in the response may hold bytes that are not UTF-8, on which dump() throws by
    // default; the replace handler writes a replacement character instead.
    return response.dump(-1, ' ', false, Json::error_handler_t::replace);
}

OrderedJson CommandDispatcher::execute(const Json &command)
{
    // The order matters: operator[] on a const object needs the key to exist, so contains() has to
    // come first.
    if (!command.is_object() || !command.contains("cmd") || !command["cmd"].is_string())
        return failure("a command is an object with a \"cmd\" text");
    const auto cmd = command["cmd"].get<std::string>();
    auto &rt = m_runtime;

    // Resetting the scripts also wakes held calls, but does not wait until they have finished.
    if (cmd == "reset") {
        rt.scripts.reset();
        rt.core.reset();
        rt.journal.clear();
        rt.ledger.resetCounters();
        return success();
    }
    if (cmd == "script") {
        const auto name = exportName(command);
        const auto steps = command.find("steps");
        if (name.empty() || steps == command.end() || !steps->is_array())
            return failure("script needs \"export\" and a \"steps\" array");
        // Steps are collected here first and appended only when all have parsed, so a malformed
        // third step leaves the export's queue as it was.
        std::deque<ExportScripts::Step> parsed;
        for (const auto &step : *steps) {
            std::string error;
            auto one = ExportScripts::parseStep(step, error);
            if (!one)
                return failure(error);
            parsed.push_back(std::move(*one));
        }
        const auto repeat = command.value("repeat", false);
        // Steps are added behind those still queued. With steps A, B and "repeat" true on an empty
        // queue, the export gets A, B, B, B and so on.
        rt.scripts.append(name, std::move(parsed), repeat);
        return success();
    }
    if (cmd == "clear_script" || cmd == "hold" || cmd == "release") {
        const auto name = exportName(command);
        if (name.empty())
            return failure(cmd + " needs \"export\"");
        // Scripts and holds are separate: clearing a script leaves a hold in place, and releasing
        // a hold leaves the queued steps.
        if (cmd == "clear_script")
            rt.scripts.clear(name);
        else if (cmd == "hold")
            rt.scripts.hold(name);
        else
            rt.scripts.release(name);
        return success();
    }
    if (cmd == "set_connection_state") {
        bool ok = false;
        // Leaving "state" out has the same effect as sending null: std::nullopt is passed on.
        auto word = optionalText(command, "state", ok);
        if (!ok)
            return failure("state must be a text or null");
        rt.core.setConnectionStateOverride(std::move(word));
        return success();
    }
    if (cmd == "queue_stats") {
        const auto frames = command.find("frames");
        if (frames == command.end() || !frames->is_array())
            return failure("queue_stats needs a \"frames\" array");
        std::deque<std::string> texts;
        // A string frame is queued exactly as given, so a test can also queue text that is not
        // JSON; another value, such as {"a":1}, is queued as its serialized text.
        for (const auto &frame : *frames)
            texts.push_back(frame.is_string() ? frame.get<std::string>() : frame.dump());
        rt.core.queueStats(std::move(texts));
        return success();
    }
    if (cmd == "external_stop") {
        // Under the start/stop order, so that it never lands in the middle of a start.
        rt.core.stop();
        return success();
    }
    if (cmd == "external_start") {
        const auto config = command.find("config");
        if (config == command.end())
            return failure("external_start needs \"config\"");
        // A config given as a string reaches the core unchanged, malformed or not; an object is
        // serialized first.
        const auto text = config->is_string() ? config->get<std::string>() : config->dump();
        // An empty text from start() means success; otherwise it is the reason put into the
        // response.
        const auto error = rt.core.start(text, command.value("desktop", false));
        return error.empty() ? success() : failure(error);
    }
    if (cmd == "set_policy") {
        const auto bundle = command.find("bundle");
        // A missing bundle becomes an error text like those of setPolicyBundle, so one return
        // serves both. Only presence is tested here; a null bundle is still passed on.
        const auto error = bundle == command.end() ? std::string("set_policy needs \"bundle\"")
                                                   : rt.core.setPolicyBundle(*bundle);
        return error.empty() ? success() : failure(error);
    }
    if (cmd == "set_verify_key") {
        bool ok = false;
        auto key = optionalText(command, "key", ok);
        if (!ok)
            return failure("key must be a text or null");
        rt.core.setVerifyKeyOverride(std::move(key));
        return success();
    }
    if (cmd == "set_kill_switch_error") {
        bool ok = false;
        auto error = optionalText(command, "error", ok);
        if (!ok)
            return failure("error must be a text or null");
        // Null and an absent member both arrive at the core as an empty text.
        rt.core.setKillSwitchError(error.value_or(std::string()));
        return success();
    }
    if (cmd == "set_probe_timeout_ms") {
        const auto ms = command.find("ms");
        // The type is tested before get<int>(), which would throw on a string; zero is refused
        // along with negative values.
        if (ms == command.end() || !ms->is_number_integer() || ms->get<int>() <= 0)
            return failure("ms must be a positive integer");
        rt.core.setProbeTimeoutMs(ms->get<int>());
        return success();
    }
    if (cmd == "set_speed_test") {
        // Starts from default settings each time, so a member left out goes back to its default
        // and does not keep the value of an earlier command.
        SpeedTestEndpoint::Settings settings;
        const auto msPerSecond = command.value("ms_per_second", settings.msPerSecond);
        const auto mbps = command.value("download_mbps", 200.0);
        if (msPerSecond <= 0 || mbps <= 0)
            return failure("ms_per_second and download_mbps must be positive");
        settings.msPerSecond = msPerSecond;
        // Megabits become bytes: the default 200 gives 200 * 1e6 / 8 = 25,000,000 bytes per
        // second, and a fraction of a byte is cut off.
        settings.downloadBytesPerSecond = static_cast<std::uint64_t>(mbps * 1e6 / 8);
        rt.core.setSpeedTestSettings(settings);
        return success();
    }
    if (cmd == "set_main_thread") {
        // The thread that runs this command is the one recorded, so the command has to be issued
        // from the thread meant as the main one.
        rt.journal.setMainThread(std::this_thread::get_id());
        auto response = success();
        response["thread"] = CallJournal::threadText(std::this_thread::get_id());
        return response;
    }
    if (cmd == "journal") {
        auto response = success();
        response["calls"] = rt.journal.toJson();
        return response;
    }
    if (cmd == "clear_journal") {
        rt.journal.clear();
        return success();
    }
    if (cmd == "counters") {
        // One call supplies the four numbers, so they are not gathered by separate reads.
        const auto counters = rt.ledger.counters();
        auto response = success();
        response["returned"] = counters.returned;
        response["freed"] = counters.freed;
        response["outstanding"] = counters.outstanding;
        response["unknown_frees"] = counters.unknownFrees;
        return response;
    }
    if (cmd == "status") {
        // The three parts are read one after another, so a call that moves on in between can show
        // up in one and not in another.
        auto response = success();
        response["state"] = rt.core.snapshot();
        response["waiting"] = rt.scripts.waiting();
        response["scripted"] = rt.scripts.pending();
        return response;
    }
    return failure("unknown command: " + cmd);
}
