/*
 * Holds the chosen interface language and keeps it in the preference store. The constructor starts
 * load(), which reads the store on a later turn of the event loop; setLocale() may run before
 * that, and m_setBeforeLoad then stops load() from overwriting the choice. The static helpers turn
 * codes into canonical, displayable or supported ones without touching the instance.
 */
#include "appearance/locale_provider.h"

#include "platform/preference_store.h"
#include "util/async.h"

#include <QCoroTimer>
#include <QPointer>

#include <unicode/uloc.h>

LocaleProvider::LocaleProvider(PreferenceStore &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    startDetached(load(), QStringLiteral("[locale] load"));
}

QCoro::Task<void> LocaleProvider::load()
{
    // The holder can be destroyed while the load is suspended, so members are touched only after
    // self is checked.
    QPointer<LocaleProvider> self(this);
    // The load runs after construction, as a started task does; the first frame does not wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // A language the user chose meanwhile is newer than the stored one: it stays.
    if (!m_setBeforeLoad) {
        const auto stored = m_preferences.string(QString::fromLatin1(localeKey));
        if (stored && !stored->isEmpty())
            m_locale = *stored;
    }
    m_loaded = true;
    emit changed();
}

QCoro::Task<void> LocaleProvider::setLocale(std::optional<QString> languageCode)
{
    if (!m_loaded)
        m_setBeforeLoad = true;
    // Set and announced before the write, so a throwing store leaves the new choice in effect for
    // this run.
    m_locale = languageCode;
    emit changed();
    const QString key = QString::fromLatin1(localeKey);
    if (!languageCode)
        m_preferences.removeOrThrow(key);
    else
        m_preferences.setValueOrThrow(key, canonicalLanguageCode(*languageCode));
    co_return;
}

QString LocaleProvider::canonicalLanguageCode(const QString &code)
{
    // ICU's language-tag form replaces deprecated subtags by their preferred values.
    const QByteArray in = code.toLatin1();
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode error = U_ZERO_ERROR;
    // Lenient mode (false) drops malformed subtags instead of failing. "iw_IL" gives "he-IL", of
    // which only "he" is kept.
    uloc_toLanguageTag(in.constData(), tag, sizeof(tag), false, &error);
    if (U_FAILURE(error))
        return code;
    const QString language = QString::fromLatin1(tag).section(u'-', 0, 0);
    // ICU answers "und" when it finds no language; the caller's code is then returned unchanged.
    if (language.isEmpty() || language == QLatin1String("und"))
        return code;
    return language;
}

QString LocaleProvider::displayName(const std::optional<QString> &languageCode)
{
    if (!languageCode)
        return QStringLiteral("System");
    const QString code = canonicalLanguageCode(*languageCode);
    if (code == QLatin1String("en"))
        return QStringLiteral("English");
    if (code == QLatin1String("ru"))
        return QStringLiteral("Русский");
    if (code == QLatin1String("zh"))
        return QStringLiteral("中文");
    if (code == QLatin1String("fa"))
        return QStringLiteral("فارسی");
    if (code == QLatin1String("kk"))
        return QStringLiteral("Қазақша");
    return code;
}

QStringList LocaleProvider::supportedLanguages()
{
    return {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("zh"), QStringLiteral("fa"),
            QStringLiteral("kk")};
}

QString LocaleProvider::resolveSupported(const std::optional<QString> &chosen,
                                         const QString &systemLanguage)
{
    const QString wanted = chosen ? *chosen : systemLanguage;
    // "zh_Hans_CN", "ru-BY": only the language subtag decides.
    const QString language = wanted.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    // "de_DE" is cut to "de", which is not listed, so the first entry, "en", is returned;
    // reordering the list changes this fallback.
    const QStringList supported = supportedLanguages();
    return supported.contains(language) ? language : supported.first();
}
