/*
 * Turns a country code into its localised name through one fixed table that pairs each code with a
 * pointer to an AppLocalizations getter. A lookup upper-cases the code, walks the table and calls
 * the paired getter on the texts passed in, so the language is settled per call and no name is
 * cached here. The code list is built from the same table, which keeps both functions in step when
 * a row is added.
 */
#include "routing/country_display_name.h"

#include "l10n/app_localizations.h"

#include <array>

namespace {
using Getter = QString (AppLocalizations::*)() const;

// Holds the getter rather than its text, because the texts object is known only at lookup.
struct NamedCountry
{
    const char *code;
    Getter name;
};

// The size must equal the number of rows: one row too many does not compile, and one too few
// leaves an entry with a null code and a null getter.
const std::array<NamedCountry, 64> kNamed = {{
    {"DE", &AppLocalizations::countryDE}, {"NL", &AppLocalizations::countryNL},
    {"FR", &AppLocalizations::countryFR}, {"GB", &AppLocalizations::countryGB},
    {"IE", &AppLocalizations::countryIE}, {"SE", &AppLocalizations::countrySE},
    {"NO", &AppLocalizations::countryNO}, {"FI", &AppLocalizations::countryFI},
    {"DK", &AppLocalizations::countryDK}, {"PL", &AppLocalizations::countryPL},
    {"CZ", &AppLocalizations::countryCZ}, {"AT", &AppLocalizations::countryAT},
    {"CH", &AppLocalizations::countryCH}, {"ES", &AppLocalizations::countryES},
    {"PT", &AppLocalizations::countryPT}, {"IT", &AppLocalizations::countryIT},
    {"BE", &AppLocalizations::countryBE}, {"LU", &AppLocalizations::countryLU},
    {"EE", &AppLocalizations::countryEE}, {"LV", &AppLocalizations::countryLV},
    {"LT", &AppLocalizations::countryLT}, {"RO", &AppLocalizations::countryRO},
    {"BG", &AppLocalizations::countryBG}, {"HU", &AppLocalizations::countryHU},
    {"SK", &AppLocalizations::countrySK}, {"SI", &AppLocalizations::countrySI},
    {"HR", &AppLocalizations::countryHR}, {"RS", &AppLocalizations::countryRS},
    {"MD", &AppLocalizations::countryMD}, {"UA", &AppLocalizations::countryUA},
    {"GR", &AppLocalizations::countryGR}, {"US", &AppLocalizations::countryUS},
    {"CA", &AppLocalizations::countryCA}, {"MX", &AppLocalizations::countryMX},
    {"JP", &AppLocalizations::countryJP}, {"KR", &AppLocalizations::countryKR},
    {"SG", &AppLocalizations::countrySG}, {"HK", &AppLocalizations::countryHK},
    {"TW", &AppLocalizations::countryTW}, {"TH", &AppLocalizations::countryTH},
    {"VN", &AppLocalizations::countryVN}, {"ID", &AppLocalizations::countryID},
    {"PH", &AppLocalizations::countryPH}, {"MY", &AppLocalizations::countryMY},
    {"IN", &AppLocalizations::countryIN}, {"AU", &AppLocalizations::countryAU},
    {"NZ", &AppLocalizations::countryNZ}, {"AE", &AppLocalizations::countryAE},
    {"SA", &AppLocalizations::countrySA}, {"TR", &AppLocalizations::countryTR},
    {"IL", &AppLocalizations::countryIL}, {"EG", &AppLocalizations::countryEG},
    {"IR", &AppLocalizations::countryIR}, {"BR", &AppLocalizations::countryBR},
    {"AR", &AppLocalizations::countryAR}, {"CL", &AppLocalizations::countryCL},
    {"CO", &AppLocalizations::countryCO}, {"ZA", &AppLocalizations::countryZA},
    {"RU", &AppLocalizations::countryRU}, {"BY", &AppLocalizations::countryBY},
    {"KZ", &AppLocalizations::countryKZ}, {"AM", &AppLocalizations::countryAM},
    {"GE", &AppLocalizations::countryGE}, {"AZ", &AppLocalizations::countryAZ},
}};
} // namespace

// With "de" the code becomes "DE", matches its row and returns texts.countryDE(); "xx" matches no
// row and comes back as "XX".
QString countryDisplayName(const QString &code, const AppLocalizations &texts)
{
    // Not trimmed: a code with blanks around it is not one of ours.
    const QString upper = code.toUpper();
    for (const NamedCountry &country : kNamed) {
        if (upper == QLatin1String(country.code))
            return (texts.*country.name)();
    }
    // Reached when no row matches; an empty code therefore gives an empty string.
    return upper;
}

const QStringList &namedCountryCodes()
{
    // Built once on the first call and then shared, so callers may keep the reference while the
    // program runs.
    static const QStringList codes = [] {
        QStringList out;
        for (const NamedCountry &country : kNamed)
            out.append(QString::fromLatin1(country.code));
        return out;
    }();
    return codes;
}
