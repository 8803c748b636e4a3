#include "app/apply_language.h"

#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"

#include <QApplication>
#include <QLocale>

void applyLanguage(const QString &languageCode)
{
    LocaleId id;
    id.language = languageCode;
    AppLocalizations::setCurrent(std::shared_ptr<AppLocalizations>(lookupAppLocalizations(id)));
    const QLocale locale(languageCode);
    QLocale::setDefault(locale);
    if (qApp)
        QApplication::setLayoutDirection(locale.textDirection());
}
