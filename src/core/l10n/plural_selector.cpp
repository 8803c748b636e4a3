/*
 * Chooses the plural form of a message for a count. select() tries the exact forms for 0 and 1,
 * then asks ICU for the language's category and falls back to Other when the message lacks that
 * form.
 */
#include "l10n/plural_selector.h"

#include <unicode/upluralrules.h>
#include <unicode/ustring.h>

#include <QHash>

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

using RulesPtr = std::unique_ptr<UPluralRules, decltype(&uplrules_close)>;

// Opening a language's rules costs far more than a lookup, and screens ask on every refresh:
// each thread keeps the rules it has opened (null for a language ICU does not know).
UPluralRules *rulesFor(const QString &localeName)
{
    // The cache owns the rules; callers get a bare pointer that must not outlive or leave this
    // thread.
    thread_local QHash<QString, std::shared_ptr<UPluralRules>> opened;
    auto it = opened.constFind(localeName);
    if (it == opened.constEnd()) {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray locale = localeName.toUtf8();
        RulesPtr rules(uplrules_open(locale.constData(), &status), &uplrules_close);
        if (U_FAILURE(status))
            rules.reset();
        // A failed opening is stored as null too, so an unknown language is not tried again on
        // each call.
        it = opened.insert(localeName, std::shared_ptr<UPluralRules>(std::move(rules)));
    }
    return it->get();
}
} // namespace

PluralCategory PluralSelector::cardinalCategory(int count, const QString &localeName)
{
    UPluralRules *rules = rulesFor(localeName);
    if (!rules)
        return PluralCategory::Other;
    UErrorCode status = U_ZERO_ERROR;
    std::array<UChar, 16> keyword{};
    const int32_t length = uplrules_select(rules, static_cast<double>(count), keyword.data(),
                                           static_cast<int32_t>(keyword.size()), &status);
    // A result that fills the buffer has no terminator, so it is refused; shorter ones stay
    // terminated in the zeroed ascii array below.
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(keyword.size()))
        return PluralCategory::Other;
    std::array<char, 16> ascii{};
    u_UCharsToChars(keyword.data(), ascii.data(), length);
    return categoryFromKeyword(ascii.data());
}

PluralCategory PluralSelector::select(int count, const QString &localeName,
                                      const PluralForms &forms)
{
    // Russian puts 0 in "many", so an explicit zero form has to win before the rules are asked.
    if (forms.zero && count == 0)
        return PluralCategory::Zero;
    if (forms.one && count == 1)
        return PluralCategory::One;
    switch (cardinalCategory(count, localeName)) {
    case PluralCategory::Zero:
        return forms.zero ? PluralCategory::Zero : PluralCategory::Other;
    case PluralCategory::One:
        // Russian also puts 21 in "one". With oneOnlyForOne set, 21 takes Other, while 1 itself
        // has already returned above.
        return forms.one && !forms.oneOnlyForOne ? PluralCategory::One : PluralCategory::Other;
    case PluralCategory::Few:
        return forms.few ? PluralCategory::Few : PluralCategory::Other;
    case PluralCategory::Many:
        return forms.many ? PluralCategory::Many : PluralCategory::Other;
    // Two has no form of its own here and ends as Other.
    case PluralCategory::Two:
    case PluralCategory::Other:
        break;
    }
    return PluralCategory::Other;
}
