#include "app/apply_language.h"

#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// The toolkit's translation of its standard texts (dialog buttons, the line edit's menu) for the
// language; none when the host has no such file, and then Qt's English stays.
void installToolkitTexts(const QString &languageCode)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto next = std::make_unique<QTranslator>();
    if (next->load(QLocale(languageCode), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(next.get()))
        installed = std::move(next);
}

} // namespace

void applyLanguage(const QString &languageCode)
{
    LocaleId id;
    id.language = languageCode;
    AppLocalizations::setCurrent(std::shared_ptr<AppLocalizations>(lookupAppLocalizations(id)));
    const QLocale locale(languageCode);
    QLocale::setDefault(locale);
    if (!qApp)
        return;
    QApplication::setLayoutDirection(locale.textDirection());
    installToolkitTexts(languageCode);
    // Also when no translator changed (English has none). The application posts the change to
    // every window; it is delivered here, so the texts are new before the next paint.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(qApp, &change);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
