/*
 * Tests the chosen interface language: loading it from the preference store, saving it and
 * resolving it to a language the app can show. Loading happens after construction, so a provider
 * starts without a language and reports loaded once the event loop has run. The tests therefore
 * wait for loaded before checking the stored value or counting later signals, except where a
 * choice made before the load is the point. Resolution is a static function and needs neither a
 * store nor a provider.
 */
#include "support/await_task.h"
#include "support/memory_preference_store.h"

#include "appearance/locale_provider.h"

#include <QSignalSpy>
#include <QTest>

// Each test builds its own in-memory store, so a language saved in one case cannot leak into the
// next.
class TstLocaleProvider final : public QObject
{
    Q_OBJECT

private slots:
    void storedLanguageIsReadAfterCreation_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("locale"); // "" for none
        QTest::addColumn<QString>("displayName");
        QTest::newRow("nothing") << QVariant() << ""
                                 << "System";
        QTest::newRow("ru") << QVariant(QStringLiteral("ru")) << "ru"
                            << "Русский";
        QTest::newRow("kk") << QVariant(QStringLiteral("kk")) << "kk"
                            << "Қазақша";
        // A code without a known name is kept as it is and shown as its own display name, not
        // replaced or rejected.
        QTest::newRow("outside the five") << QVariant(QStringLiteral("de")) << "de"
                                          << "de";
    }
    void storedLanguageIsReadAfterCreation()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, locale);
        QFETCH(QString, displayName);
        MemoryPreferenceStore preferences;
        // The "nothing" row holds an invalid QVariant, so the key is never written and the
        // provider meets an empty store.
        if (stored.isValid())
            QVERIFY(preferences.setValue(QStringLiteral("locale"), stored));
        LocaleProvider provider(preferences);
        // Connected before the event loop runs, so the signal that ends the load cannot be missed.
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        // Reading before the load gives no language, even in rows where the store already has one.
        QVERIFY(!provider.locale());
        QTRY_VERIFY(provider.loaded());
        QCOMPARE(changed.count(), 1); // also when nothing was stored
        QCOMPARE(provider.locale().value_or(QString()), locale);
        QCOMPARE(provider.currentDisplayName(), displayName);
    }

    void setLocaleStoresTheCanonicalCode_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("fa") << "fa"
                            << "fa";
        // The old codes iw and in are saved as he and id, while the provider keeps returning the
        // code it was given. The row values are therefore the chosen code and the stored code.
        QTest::newRow("iw becomes he") << "iw"
                                       << "he";
        QTest::newRow("in becomes id") << "in"
                                       << "id";
    }
    void setLocaleStoresTheCanonicalCode()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        MemoryPreferenceStore preferences;
        LocaleProvider provider(preferences);
        // The load sends a change signal of its own, so the spy is created only after it; the
        // single signal counted then belongs to setLocale.
        QTRY_VERIFY(provider.loaded());
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        awaitTask(provider.setLocale(chosen));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(*provider.locale(), chosen);
        QCOMPARE(preferences.string(QStringLiteral("locale")), stored);

        // Passing no language removes the key instead of storing an empty text, which returns to
        // following the system.
        awaitTask(provider.setLocale(std::nullopt));
        QVERIFY(!preferences.contains(QStringLiteral("locale")));
        QCOMPARE(provider.currentDisplayName(), QStringLiteral("System"));
    }

    // The choice arrives while the load is still pending. The late load must not put the stored ru
    // back over fa, either in the provider or in the store.
    void languageChosenBeforeTheLoadIsKept()
    {
        MemoryPreferenceStore preferences;
        QVERIFY(preferences.setString(QStringLiteral("locale"), QStringLiteral("ru")));
        LocaleProvider provider(preferences);
        awaitTask(provider.setLocale(QStringLiteral("fa")));
        QTRY_VERIFY(provider.loaded());
        QCOMPARE(*provider.locale(), QStringLiteral("fa"));
        QCOMPARE(preferences.string(QStringLiteral("locale")), QStringLiteral("fa"));
    }

    void resolvesTheLanguageShown_data()
    {
        QTest::addColumn<QString>("chosen"); // "" for none
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no choice follows the system") << ""
                                                      << "fa_IR"
                                                      << "fa";
        // Only the part before the first underscore counts, so script and country are dropped and
        // zh_Hans_CN gives zh.
        QTest::newRow("system by language code") << ""
                                                 << "zh_Hans_CN"
                                                 << "zh";
        QTest::newRow("unsupported system") << ""
                                            << "de_DE"
                                            << "en";
        QTest::newRow("choice wins over the system") << "kk"
                                                     << "ru_RU"
                                                     << "kk";
        // A choice that cannot be shown goes straight to en; the system's ru is not tried, because
        // a choice was made.
        QTest::newRow("unsupported choice") << "de"
                                            << "ru_RU"
                                            << "en";
    }
    void resolvesTheLanguageShown()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, system);
        QFETCH(QString, shown);
        // The table uses an empty string for no choice. It has to become nullopt, since an empty
        // language would count as a choice and keep the system language from being used.
        const std::optional<QString> choice =
            chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        QCOMPARE(LocaleProvider::resolveSupported(choice, system), shown);
    }
};

QTEST_MAIN(TstLocaleProvider)
#include "tst_locale_provider.moc"
