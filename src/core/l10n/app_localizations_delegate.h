#pragma once

#include "l10n/locale_id.h"

#include <QFuture>

#include <memory>

class AppLocalizations;

// How the application loads the catalogue of a locale. Loading never touches disk or network,
// so the catalogue is ready for the first frame that uses the locale.
class AppLocalizationsDelegate final
{
public:
    // True for the languages "en", "fa", "kk", "ru" and "zh", compared exactly; script and
    // country do not matter.
    bool isSupported(const LocaleId &locale) const;

    // Already finished when returned; throws LocalizationError for an unsupported language.
    QFuture<std::shared_ptr<AppLocalizations>> load(const LocaleId &locale) const;

    // A loaded catalogue never changes, so a new delegate has nothing to reload.
    bool shouldReload(const AppLocalizationsDelegate &old) const { return false; }
};
