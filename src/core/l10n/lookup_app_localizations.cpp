/*
 * Maps a locale's language to its catalogue class and builds a new instance on each call. Script
 * and country play no part in the choice, so "zh" and "zh_Hans_CN" get the same class.
 */
#include "l10n/lookup_app_localizations.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_fa.h"
#include "l10n/app_localizations_kk.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_zh.h"
#include "l10n/localization_error.h"

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const LocaleId &locale)
{
    const QString &language = locale.language;
    if (language == u"en")
        return std::make_unique<AppLocalizationsEn>();
    if (language == u"fa")
        return std::make_unique<AppLocalizationsFa>();
    if (language == u"kk")
        return std::make_unique<AppLocalizationsKk>();
    if (language == u"ru")
        return std::make_unique<AppLocalizationsRu>();
    if (language == u"zh")
        return std::make_unique<AppLocalizationsZh>();
    // The message carries the whole locale, such as "de_AT", not just the language. A language
    // added above must also join the list in AppLocalizationsDelegate::isSupported().
    throw LocalizationError(
        QStringLiteral(
            "AppLocalizations.delegate failed to load unsupported locale \"%1\". This is "
            "likely an issue with the localizations generation tool. Please check that "
            "the language is listed in src/core/l10n/tools/generate_catalogue.py "
            "(LANGUAGES) and has a data file in src/core/l10n/data.")
            .arg(locale.toString())
            .toStdString());
}
