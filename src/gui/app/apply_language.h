#pragma once

#include <QString>

// Makes `languageCode` (one of the supported languages) the language of the user interface: the
// current message catalogue, the toolkit's own texts (Qt's translations, where the host has them
// for the language), the default locale and the layout direction (Persian reads right to left).
// Every widget then hears QEvent::LanguageChange, before this returns, and takes its texts anew.
void applyLanguage(const QString &languageCode);
