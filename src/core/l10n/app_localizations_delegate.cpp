/*
 * Tells which languages have a catalogue and wraps a freshly built one in a finished future.
 */
#include "l10n/app_localizations_delegate.h"

#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"

#include <array>

bool AppLocalizationsDelegate::isSupported(const LocaleId &locale) const
{
    // Must name the same languages as lookupAppLocalizations(), or load() would throw for a locale
    // reported as supported.
    static const std::array<QString, 5> languages{QStringLiteral("en"), QStringLiteral("fa"),
                                                  QStringLiteral("kk"), QStringLiteral("ru"),
                                                  QStringLiteral("zh")};
    return std::find(languages.begin(), languages.end(), locale.language) != languages.end();
}

QFuture<std::shared_ptr<AppLocalizations>>
AppLocalizationsDelegate::load(const LocaleId &locale) const
{
    // The lookup runs before the future exists, so its exception leaves load() directly.
    return QtFuture::makeReadyFuture(
        std::shared_ptr<AppLocalizations>(lookupAppLocalizations(locale)));
}
