/*
 * Converts between locale texts, QLocale and the three subtags, without changing the case of
 * parsed text.
 */
#include "l10n/locale_id.h"

#include <QRegularExpression>
#include <QStringList>

LocaleId LocaleId::fromString(const QString &text)
{
    LocaleId id;
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[_-]")));
    if (parts.isEmpty())
        return id;
    id.language = parts.first();
    // A script counts only before the country: "zh_Hans_CN" fills both, "zh_CN_Hans" drops "Hans".
    // Parts of other lengths, including empty ones, are skipped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.size() == 4 && id.script.isEmpty() && id.country.isEmpty())
            id.script = part;
        else if ((part.size() == 2 || part.size() == 3) && id.country.isEmpty())
            id.country = part;
    }
    return id;
}

LocaleId LocaleId::fromQLocale(const QLocale &locale)
{
    LocaleId id;
    id.language = QLocale::languageToCode(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        id.country = QLocale::territoryToCode(locale.territory());
    // Built from language and territory alone to learn the usual script: Traditional for Chinese
    // in Taiwan is dropped, Simplified there is kept as "Hans".
    const QLocale implied(locale.language(), locale.territory());
    if (locale.script() != QLocale::AnyScript && locale.script() != implied.script())
        id.script = QLocale::scriptToCode(locale.script());
    return id;
}

QString LocaleId::toString() const
{
    // Script goes before country, the order fromString() needs to read both back.
    QStringList parts{language};
    if (!script.isEmpty())
        parts.append(script);
    if (!country.isEmpty())
        parts.append(country);
    return parts.join(u'_');
}
