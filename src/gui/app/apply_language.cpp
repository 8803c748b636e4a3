#include "app/apply_language.h"

#include "app/staged_retranslation.h"

#include "l10n/app_localizations.h"
#include "l10n/lookup_app_localizations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

namespace {

// The toolkit's translation of its standard texts (dialog buttons, the line edit's menu) for the
// language; none when the host has no such file, and then Qt's English stays.
// What the old language leaves (its catalogue, the mapped file of its toolkit texts) goes on a
// later turn: unmapping and freeing it is a millisecond or two the turn of the change has not.
void releaseLater(std::function<void()> release)
{
    if (qApp)
        QTimer::singleShot(0, qApp, std::move(release));
}

void installToolkitTexts(const QString &languageCode)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        // Owned by the call, so that it goes with it also when the application ends first.
        std::shared_ptr<QTranslator> old(installed.release());
        releaseLater([old] { Q_UNUSED(old) });
    }
    auto next = std::make_unique<QTranslator>();
    if (next->load(QLocale(languageCode), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(next.get()))
        installed = std::move(next);
}

// The language's texts, locale, direction and the toolkit's texts; no widget is told yet.
void setLanguage(const QString &languageCode)
{
    LocaleId id;
    id.language = languageCode;
    std::shared_ptr<AppLocalizations> previous = AppLocalizations::current();
    AppLocalizations::setCurrent(std::shared_ptr<AppLocalizations>(lookupAppLocalizations(id)));
    releaseLater([previous] { Q_UNUSED(previous) });
    const QLocale locale(languageCode);
    QLocale::setDefault(locale);
    if (!qApp)
        return;
    QApplication::setLayoutDirection(locale.textDirection());
    installToolkitTexts(languageCode);
}

} // namespace

void applyLanguage(const QString &languageCode)
{
    StagedRetranslation::stop();
    setLanguage(languageCode);
    if (!qApp)
        return;
    // Also when no translator changed (English has none). The application posts the change to
    // every window; it is delivered here, so the texts are new before the next paint.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(qApp, &change);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void applyLanguageInSteps(const QString &languageCode, std::function<void()> done)
{
    if (!qApp) {
        applyLanguage(languageCode);
        if (done)
            done();
        return;
    }
    // The change on a turn of its own: the one that asked for it (a picker closing) has its own
    // paint to do.
    StagedRetranslation::start(
        [languageCode] {
            setLanguage(languageCode);
            // The application posted the change to the windows: the staged change tells the
            // widgets instead.
            QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
        },
        std::move(done));
}
