#pragma once

#include <QString>

#include <functional>

// Makes `languageCode` (one of the supported languages) the language of the user interface: the
// current message catalogue, the toolkit's own texts (Qt's translations, where the host has them
// for the language), the default locale and the layout direction (Persian reads right to left).
// Every widget then hears QEvent::LanguageChange, before this returns, and takes its texts anew.
void applyLanguage(const QString &languageCode);
// The same, but the language changes on the next turn of the event loop and the widgets hear
// QEvent::LanguageChange over the turns after, a few milliseconds of it a turn, for a window
// covered meanwhile; `done` runs once they all have. applyLanguage() while one is under way ends
// it and tells every widget at once.
void applyLanguageInSteps(const QString &languageCode, std::function<void()> done);
