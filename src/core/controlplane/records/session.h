#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

// The tokens of a signed-in account.
struct Session
{
    // Assumed lifetime of an access token when the server gives none.
    static constexpr qint64 defaultLifetimeSeconds = 900;

    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;

    // `now` is the moment of decoding; expires_in counts from it.
    static Session fromJson(const nlohmann::ordered_json &object, const QDateTime &now);
};
