/*
 * Decodes the Telegram link state into two flags, each false unless the object gives a value.
 */
#include "controlplane/records/telegram_link_status.h"

#include "controlplane/records/api_fields.h"

TelegramLinkStatus TelegramLinkStatus::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "TelegramLinkStatus";
    requireObject(object, record);
    TelegramLinkStatus r;
    r.linked = flag(object, record, "linked").value_or(false);
    r.available = flag(object, record, "available").value_or(false);
    // Neither the username nor the first name is kept in the record.
    text(object, record, "username");
    text(object, record, "first_name");
    return r;
}
