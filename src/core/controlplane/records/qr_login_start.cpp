/*
 * Decodes the start of a QR sign-in into its nonce and its expiry as a UTC moment.
 */
#include "controlplane/records/qr_login_start.h"

#include "controlplane/records/api_fields.h"

QrLoginStart QrLoginStart::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "QrLoginStart";
    requireObject(object, record);
    QrLoginStart start;
    start.nonce = requiredText(object, record, "nonce");
    // Whole seconds since the Unix epoch: 1700000000 becomes 2023-11-14T22:13:20Z.
    start.expiresAt =
        QDateTime::fromSecsSinceEpoch(requiredNumber(object, record, "expires_at"), Qt::UTC);
    number(object, record, "ttl_seconds");
    return start;
}
