/*
 * Keeps a bounded log of calls, renders it as JSON, and masks secrets in argument text. record()
 * stores arguments exactly as given, so callers must pass them through maskJsonText() or
 * maskSecret() first. Recording, clearing and rendering share one mutex, so they may run on
 * different threads.
 */
#include "call_journal.h"

#include <array>
#include <functional>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 9> kSecretKeys = {
    "psk",      "policy_access_token", "access_token", "refresh_token", "token",
    "password", "passphrase",          "pin",          "proof_key"};

bool isSecretKey(const std::string &key)
{
    for (const auto secret : kSecretKeys) {
        if (key == secret)
            return true;
    }
    return false;
}

void maskInPlace(nlohmann::ordered_json &value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // An object under a listed key is descended into instead: {"token":{"pin":"12"}}
            // becomes {"token":{"pin":"***"}}.
            if (isSecretKey(it.key()) && it.value().is_string())
                it.value() = CallJournal::maskSecret(it.value().get<std::string>());
            else
                maskInPlace(it.value());
        }
    } else if (value.is_array()) {
        for (auto &element : value)
            maskInPlace(element);
    }
}

} // namespace

void CallJournal::record(const std::string &exportName, std::vector<std::string> maskedArgs)
{
    std::lock_guard lock(m_mutex);
    // Numbering under the lock keeps seq order equal to queue order.
    m_calls.push_back({m_nextSeq++, exportName, std::move(maskedArgs), std::this_thread::get_id()});
    // Each call adds one entry, so dropping the single oldest restores the limit.
    if (m_calls.size() > kMaxCalls)
        m_calls.pop_front();
}

void CallJournal::setMainThread(std::thread::id id)
{
    std::lock_guard lock(m_mutex);
    m_mainThread = id;
}

void CallJournal::clear()
{
    std::lock_guard lock(m_mutex);
    // m_nextSeq is kept, so numbering continues after a clear.
    m_calls.clear();
}

nlohmann::ordered_json CallJournal::toJson() const
{
    std::lock_guard lock(m_mutex);
    auto calls = nlohmann::ordered_json::array();
    for (const auto &call : m_calls) {
        nlohmann::ordered_json entry;
        entry["seq"] = call.seq;
        entry["export"] = call.exportName;
        entry["args"] = call.args;
        entry["thread"] = threadText(call.thread);
        // False for every entry until setMainThread() has run.
        entry["main"] = m_mainThread && *m_mainThread == call.thread;
        calls.push_back(std::move(entry));
    }
    return calls;
}

std::string CallJournal::threadText(std::thread::id id)
{
    return std::to_string(std::hash<std::thread::id>{}(id));
}

std::string CallJournal::maskJsonText(const std::string &text)
{
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_structured())
        return text;
    maskInPlace(value);
    return value.dump();
}

std::string CallJournal::maskSecret(const std::string &secret)
{
    // Empty stays empty, so the log still shows whether a secret was supplied, but not its length.
    return secret.empty() ? std::string() : std::string("***");
}
