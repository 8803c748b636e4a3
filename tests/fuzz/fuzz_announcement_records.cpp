// An announcements answer body read as the announcement client reads it, and the whole body as
// one announcement. A wrong shape must raise the record error; nothing else may escape.
#include "announcements/announcement.h"
#include "announcements/announcement_service.h"
#include "util/record_fields.h"
#include "util/record_format_error.h"

#include "record_decode.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    decodeRecord([&] { (void)AnnouncementService::_parseList(body); });
    decodeRecord(
        [&] { (void)Announcement::fromJson(RecordFields::parseObject(body, "Announcement")); });
    return 0;
}
