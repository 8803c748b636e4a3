#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

// A QR sign-in opened by the device that wants to sign in.
struct QrLoginStart
{
    QString nonce;
    QDateTime expiresAt; // UTC

    static QrLoginStart fromJson(const nlohmann::ordered_json &object);
};
