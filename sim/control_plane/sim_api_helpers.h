/*
 * Parses request bodies and reads their fields so that bad input becomes an error response or an
 * empty value, not an exception. A handler calls objectBody first, returns the refusal when it
 * gets nullopt, and then reads fields with str, which gives an empty string for a missing or
 * mistyped key. isString separates those cases from a string that was sent empty.
 */
#pragma once

#include "sim_request.h"
#include "sim_response.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Small helpers shared by the endpoint handlers.
namespace SimApiHelpers {

// The request body as a JSON object; nullopt and `*refusal` set when it is not one.
inline std::optional<nlohmann::ordered_json>
objectBody(const SimRequest &request, SimResponse *refusal, bool emptyIsObject = false)
{
    // With emptyIsObject a blank body counts as {}, for endpoints whose fields are all optional.
    if (emptyIsObject && request.body.trimmed().isEmpty())
        return nlohmann::ordered_json::object();
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value
    // that the next check catches.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(
        request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        *refusal = SimResponse::error(400, "invalid_json", "the body must be a JSON object");
        return std::nullopt;
    }
    return doc;
}

inline QString str(const nlohmann::ordered_json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

inline bool isString(const nlohmann::ordered_json &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string();
}

inline std::string s(const QString &text)
{
    return text.toStdString();
}

// A plausibility check, not a full syntax check: "a@b" passes, while "@b", "a@" and "a@b@c" do
// not.
inline bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 &&
           !email.contains(QLatin1Char(' ')) && email.size() <= 254;
}

} // namespace SimApiHelpers
