/*
 * Decodes the two tokens and turns the relative lifetime into an absolute expiry.
 */
#include "controlplane/records/session.h"

#include "controlplane/records/api_fields.h"

#include <cmath>

Session Session::fromJson(const nlohmann::ordered_json &object, const QDateTime &now)
{
    constexpr const char *record = "Session";
    ApiFields::requireObject(object, record);
    Session session;
    session.accessToken = ApiFields::requiredText(object, record, "access_token");
    session.refreshToken = ApiFields::requiredText(object, record, "refresh_token");
    qint64 lifetime = defaultLifetimeSeconds;
    const auto it = object.find("expires_in");
    if (it != object.end() && it->is_number()) {
        // Not a number, or one out of range: the default lifetime, as for an absent value.
        const double seconds = std::trunc(it->get<double>());
        // The bounds come before the cast because converting a double outside the integer's range
        // is undefined. 3599.9 becomes 3599, 1e12 keeps 900, and -5 passes, giving an expiry
        // before `now`.
        if (seconds > -1e12 && seconds < 1e12)
            lifetime = static_cast<qint64>(seconds);
    }
    session.expiresAt = now.addSecs(lifetime);
    return session;
}
