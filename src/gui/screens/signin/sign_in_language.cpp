/*
 * Reduces a locale name to one of four language codes, or to an empty string.
 */
#include "screens/signin/sign_in_language.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"

#include <QStringList>

QString signInLanguage(const QString &localeName)
{
    static const QStringList known{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("zh"),
                                   QStringLiteral("fa")};
    // Lower case is needed because the list is compared exactly: "en_US" gives "en", while "kk" is
    // not listed and gives "".
    const QString language = LocaleId::fromString(localeName).language.toLower();
    return known.contains(language) ? language : QString();
}

QString currentSignInLanguage(const QObject *context)
{
    const auto catalogue = AppLocalizations::of(context);
    // Without a catalogue around the context the result is "" too.
    return catalogue ? signInLanguage(catalogue->localeName()) : QString();
}
