#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class PreferenceStore;

// The state holder of the user-interface language the user chose, stored under "locale" as a
// language code; none means the system's language.
class LocaleProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleProvider)

public:
    static constexpr char localeKey[] = "locale";

    // Starts reading the stored language without waiting for it.
    explicit LocaleProvider(PreferenceStore &preferences, QObject *parent = nullptr);

    // The chosen language code, as stored; none for the system's language.
    std::optional<QString> locale() const { return m_locale; }
    bool loaded() const { return m_loaded; }

    // Shows the choice at once, then stores its canonical code (or removes the key for none); a
    // failed write reaches the caller.
    QCoro::Task<void> setLocale(std::optional<QString> languageCode);

    // "System" for none, the language's own name for the five languages, else the code itself.
    static QString displayName(const std::optional<QString> &languageCode);
    QString currentDisplayName() const { return displayName(m_locale); }

    // The code with a deprecated one replaced by its preferred value ("iw" → "he").
    static QString canonicalLanguageCode(const QString &code);
    // The interface languages, in order: en, ru, zh, fa, kk.
    static QStringList supportedLanguages();
    // The supported language shown for a choice: the choice (or, without one, the system's
    // language) when supported by its language code, else English.
    static QString resolveSupported(const std::optional<QString> &chosen,
                                    const QString &systemLanguage);

signals:
    void changed();

private:
    QCoro::Task<void> load();

    PreferenceStore &m_preferences;
    std::optional<QString> m_locale;
    bool m_loaded = false;
    bool m_setBeforeLoad = false;
};
