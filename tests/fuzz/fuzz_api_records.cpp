// A control-plane answer body read as every record the client decodes: one object, its lists,
// the error code of a refusal and the date-time texts. A wrong shape must raise the record error.
#include "controlplane/account_service.h"
#include "controlplane/records/api_fields.h"
#include "controlplane/records/device_session.h"
#include "controlplane/records/location_country.h"
#include "controlplane/records/me_response.h"
#include "controlplane/records/passphrase_signup_result.h"
#include "controlplane/records/payment_record.h"
#include "controlplane/records/promo_redemption.h"
#include "controlplane/records/qr_login_start.h"
#include "controlplane/records/referral_preview.h"
#include "controlplane/records/referrals_info.h"
#include "controlplane/records/session.h"
#include "controlplane/records/subscription_info.h"
#include "controlplane/records/telegram_link_status.h"
#include "controlplane/records/trial_verdict.h"
#include "controlplane/records/tunnel_device.h"
#include "controlplane/records/usage_by_node.h"
#include "controlplane/records/usage_point.h"
#include "controlplane/records/usage_report.h"
#include "controlplane/records/web_handoff.h"
#include "util/record_format_error.h"

#include "record_decode.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

namespace {

using Json = nlohmann::ordered_json;

// Every list member of the body, read as a list of each record that the client finds in one.
template<typename T>
void decodeLists(const Json &object, T (*fromJson)(const Json &))
{
    // Members are visited in body order and those that are not arrays are skipped, so
    // {"a":[{}],"b":3} gives one list to decode, "a". Each list has its own decodeRecord, so a
    // refused list does not keep the later ones from being read.
    for (const auto &[key, value] : object.items()) {
        if (value.is_array())
            decodeRecord([&] { (void)ApiFields::objects<T>(&value, "list", fromJson); });
    }
}

// Every reader gets the same object, whatever its shape, so most bodies are refused by most
// readers. Each call is wrapped on its own because one refusal inside a shared wrapper would skip
// all the readers after it.
void decodeRecords(const Json &object)
{
    // A fixed time in place of the clock keeps a run repeatable: the same body gives the sign-in
    // records the same "now" on every replay.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    decodeRecord([&] { (void)DeviceSession::fromJson(object); });
    decodeRecord([&] { (void)LocationCountry::fromJson(object); });
    // The cache form is written only when the record has been read, and within the same wrapper,
    // so a record error from either step counts as a refusal.
    decodeRecord([&] { (void)MeResponse::fromJson(object).toCacheJson(); });
    decodeRecord([&] { (void)PassphraseSignupResult::fromJson(object, now); });
    decodeRecord([&] { (void)PaymentRecord::fromJson(object); });
    decodeRecord([&] { (void)PromoRedemption::fromJson(object); });
    decodeRecord([&] { (void)QrLoginStart::fromJson(object); });
    decodeRecord([&] { (void)ReferralPreview::fromJson(object); });
    decodeRecord([&] { (void)ReferralsInfo::fromJson(object); });
    decodeRecord([&] { (void)Session::fromJson(object, now); });
    decodeRecord([&] { (void)SubscriptionInfo::fromJson(object); });
    decodeRecord([&] { (void)TelegramLinkStatus::fromJson(object); });
    decodeRecord([&] { (void)TrialVerdict::fromJson(object); });
    decodeRecord([&] { (void)TunnelDevice::fromJson(object); });
    decodeRecord([&] { (void)UsageByNode::fromJson(object); });
    decodeRecord([&] { (void)UsagePoint::fromJson(object); });
    decodeRecord([&] { (void)UsageReport::fromJson(object); });
    decodeRecord([&] { (void)WebHandoff::fromJson(object); });
    // The record type is deduced from the reader passed in. Every array of the body goes through
    // all six readers, whatever its key.
    decodeLists(object, &LocationCountry::fromJson);
    decodeLists(object, &PaymentRecord::fromJson);
    decodeLists(object, &TunnelDevice::fromJson);
    decodeLists(object, &DeviceSession::fromJson);
    decodeLists(object, &UsageByNode::fromJson);
    decodeLists(object, &SubscriptionInfo::fromJson);
    // These reads stand outside decodeRecord, so for a string member even a record error would
    // escape and end the run as a finding.
    for (const auto &[key, value] : object.items()) {
        if (value.is_string())
            (void)ApiFields::parseDateTime(RecordFields::fromJsonText(value));
    }
}

} // namespace

// The error code is read from the raw bytes before any parsing, so that reader also meets bodies
// that are not JSON at all. The records are tried only on a body that parses as an object.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The length is passed explicitly, so zero bytes inside the input stay part of the body
    // instead of ending it.
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)AccountService::_errorCode(body);
    Json object;
    try {
        // A body refused here is a normal outcome and ends the run with 0. Any other exception is
        // left uncaught, so the fuzzer reports it.
        object = ApiFields::parseObject(body, "Body");
    } catch (const RecordFormatError &) {
        return 0;
    }
    decodeRecords(object);
    return 0;
}
