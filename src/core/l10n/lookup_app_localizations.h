#pragma once

#include "l10n/locale_id.h"

#include <memory>

class AppLocalizations;

// A new catalogue of the locale's language; LocalizationError for any other language.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const LocaleId &locale);
