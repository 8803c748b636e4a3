/*
 * Decodes a sign-in link with its nonce and lifetime, refusing a malformed URL.
 */
#include "controlplane/records/web_handoff.h"

#include "controlplane/records/api_fields.h"
#include "util/record_format_error.h"

WebHandoff WebHandoff::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "WebHandoff";
    requireObject(object, record);
    WebHandoff handoff;
    handoff.handoffUrl = QUrl(requiredText(object, record, "handoff_url"), QUrl::StrictMode);
    // QUrl reports a parse failure only through its state, so without this check an invalid URL
    // would enter the record unnoticed.
    if (!handoff.handoffUrl.isValid())
        throw RecordFormatError(QStringLiteral("WebHandoff.handoff_url: not a URL"));
    handoff.nonce = requiredText(object, record, "nonce");
    handoff.ttl = std::chrono::seconds(requiredNumber(object, record, "ttl_seconds"));
    return handoff;
}
