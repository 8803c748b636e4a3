/*
 * Decodes one payment, with empty text or zero standing in for absent values, except for the
 * creation time.
 */
#include "controlplane/records/payment_record.h"

#include "controlplane/records/api_fields.h"

PaymentRecord PaymentRecord::fromJson(const nlohmann::ordered_json &object)
{
    using namespace ApiFields;
    constexpr const char *record = "PaymentRecord";
    requireObject(object, record);
    PaymentRecord r;
    // Both ids are read without being stored, so a decoded payment cannot be matched to its
    // subscription.
    requiredText(object, record, "id");
    text(object, record, "subscription_id");
    r.provider = text(object, record, "provider").value_or(QString());
    r.amountCents = number(object, record, "amount_cents").value_or(0);
    r.currency = text(object, record, "currency").value_or(QString());
    r.status = text(object, record, "status").value_or(QString());
    r.createdAt = requiredDateTime(object, record, "created_at");
    return r;
}
