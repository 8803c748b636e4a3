#pragma once

#include <QString>

enum class PluralCategory
{
    Zero,
    One,
    Two,
    Few,
    Many,
    Other
};

// The forms a plural message has in one language besides "other".
struct PluralForms
{
    bool zero = false;
    bool one = false;
    bool few = false;
    bool many = false;
    // The one form spells the number out ("1 server") instead of holding the count.
    bool oneOnlyForOne = false;
};

// Picks the form of a plural message for a count: an exact zero or one form first, then the
// count's CLDR cardinal category in the catalogue's language; a category without a form of its
// own takes the other form.
class PluralSelector final
{
public:
    static PluralCategory select(int count, const QString &localeName, const PluralForms &forms);

    // The CLDR cardinal category of a whole number in a language ("other" when unknown).
    static PluralCategory cardinalCategory(int count, const QString &localeName);
};
