#pragma once

#include <QString>

// Makes `languageCode` (one of the supported languages) the language of the user interface: the
// current message catalogue, the default locale and the layout direction (Persian reads right to
// left). Screens built afterwards follow it.
void applyLanguage(const QString &languageCode);
