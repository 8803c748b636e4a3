#include "l10n/plural_selector.h"

#include <unicode/upluralrules.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <string_view>

namespace {
PluralCategory categoryFromKeyword(const char *keyword)
{
    const std::string_view word(keyword);
    if (word == "zero")
        return PluralCategory::Zero;
    if (word == "one")
        return PluralCategory::One;
    if (word == "two")
        return PluralCategory::Two;
    if (word == "few")
        return PluralCategory::Few;
    if (word == "many")
        return PluralCategory::Many;
    return PluralCategory::Other;
}
} // namespace

PluralCategory PluralSelector::cardinalCategory(int count, const QString &localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = localeName.toUtf8();
    const std::unique_ptr<UPluralRules, decltype(&uplrules_close)> rules(
        uplrules_open(locale.constData(), &status), &uplrules_close);
    if (U_FAILURE(status) || !rules)
        return PluralCategory::Other;
    std::array<UChar, 16> keyword{};
    const int32_t length = uplrules_select(rules.get(), static_cast<double>(count), keyword.data(),
                                           static_cast<int32_t>(keyword.size()), &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(keyword.size()))
        return PluralCategory::Other;
    std::array<char, 16> ascii{};
    u_UCharsToChars(keyword.data(), ascii.data(), length);
    return categoryFromKeyword(ascii.data());
}

PluralCategory PluralSelector::select(int count, const QString &localeName,
                                      const PluralForms &forms)
{
    if (forms.zero && count == 0)
        return PluralCategory::Zero;
    if (forms.one && count == 1)
        return PluralCategory::One;
    switch (cardinalCategory(count, localeName)) {
    case PluralCategory::Zero:
        return forms.zero ? PluralCategory::Zero : PluralCategory::Other;
    case PluralCategory::One:
        return forms.one && !forms.oneOnlyForOne ? PluralCategory::One : PluralCategory::Other;
    case PluralCategory::Few:
        return forms.few ? PluralCategory::Few : PluralCategory::Other;
    case PluralCategory::Many:
        return forms.many ? PluralCategory::Many : PluralCategory::Other;
    case PluralCategory::Two:
    case PluralCategory::Other:
        break;
    }
    return PluralCategory::Other;
}
