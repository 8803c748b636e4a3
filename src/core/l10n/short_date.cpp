#include "l10n/short_date.h"

#include <QDateTime>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace {
// The skeleton of an abbreviated month, the day and the year; each language orders them itself.
constexpr char16_t kSkeleton[] = u"yMMMd";
} // namespace

QString shortDate(const QDate &date, const QString &language)
{
    if (!date.isValid())
        return {};
    // Persian would otherwise get the Solar Hijri calendar; dates from the server are Gregorian.
    const QByteArray locale = (language.isEmpty() ? QStringLiteral("en") : language).toUtf8() +
                              QByteArrayLiteral("@calendar=gregorian");
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(locale.constData(), &status), &udatpg_close);
    if (U_FAILURE(status) || !generator)
        return date.toString(Qt::ISODate);
    std::array<UChar, 64> pattern{};
    const int32_t patternLength =
        udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(kSkeleton), -1,
                              pattern.data(), static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status) || patternLength <= 0)
        return date.toString(Qt::ISODate);
    // Formatted at noon UTC in UTC, so that no time zone moves the day.
    const std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), u"UTC", -1, pattern.data(),
                  patternLength, &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return date.toString(Qt::ISODate);
    const UDate at = static_cast<UDate>(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    std::array<UChar, 128> text{};
    const int32_t length = udat_format(format.get(), at, text.data(),
                                       static_cast<int32_t>(text.size()), nullptr, &status);
    if (U_FAILURE(status) || length <= 0)
        return date.toString(Qt::ISODate);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), length);
}
