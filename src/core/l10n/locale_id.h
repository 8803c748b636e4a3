#pragma once

#include <QLocale>
#include <QString>

// A locale as language, script and country subtags. QLocale cannot hold every combination
// (and silently fixes case and unknown codes), so the catalogue compares these strings as given.
struct LocaleId
{
    QString language;
    QString script;
    QString country;

    // "zh_Hans_CN", "ru-BY", "en": the first subtag is the language, a four-letter subtag the
    // script, a two-letter or three-digit subtag the country.
    static LocaleId fromString(const QString &text);
    // The script is kept only when it is not the one the language and country imply.
    static LocaleId fromQLocale(const QLocale &locale);

    // The non-empty subtags joined by underscores: "zh_Hans_CN".
    QString toString() const;

    friend bool operator==(const LocaleId &, const LocaleId &) = default;
};
