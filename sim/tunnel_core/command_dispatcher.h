#pragma once

#include <nlohmann/json.hpp>

#include <string>

struct StubRuntime;

// Runs one control command (see stub_control.h) and gives the response object.
class CommandDispatcher final
{
public:
    explicit CommandDispatcher(StubRuntime &runtime)
        : m_runtime(runtime)
    {
    }

    nlohmann::ordered_json execute(const nlohmann::json &command);
    // Parses and runs a command text; the response as compact JSON.
    std::string executeText(const std::string &commandJson);

private:
    StubRuntime &m_runtime;
};
