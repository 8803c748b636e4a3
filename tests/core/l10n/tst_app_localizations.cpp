/*
 * Checks the message catalogues of five languages: that their texts are complete, how a count
 * picks a plural form, how locale names become a LocaleId and how a catalogue is found for an
 * object. Texts are reached either by calling a message on a catalogue or through
 * catalogueEntries(), which lists key, text and arguments so that languages can be compared entry
 * by entry. Many tests are table-driven: the function ending in _data fills the rows and its
 * partner runs once per row. The current catalogue is shared by the whole process, so a test that
 * sets it must clear it before it ends.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/catalogue_entries.h"
#include "l10n/locale_id.h"
#include "l10n/localization_error.h"
#include "l10n/localization_scope.h"
#include "l10n/lookup_app_localizations.h"
#include "l10n/plural_selector.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using Message = std::function<QString(const AppLocalizations &)>;
// QTest stores table cells by meta-type, so types used as columns have to be declared. A Message
// cell holds a call rather than a text, and messages() runs it on the catalogue of its row.
Q_DECLARE_METATYPE(Message)
Q_DECLARE_METATYPE(PluralCategory)
Q_DECLARE_METATYPE(LocaleId)

namespace {
// Gives the rows of everyLanguageHasEveryMessage. The other tables name their languages by hand,
// so a new language has to be added there as well.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("kk"),
                             QStringLiteral("ru"), QStringLiteral("zh")};

// An unsupported locale throws instead of giving null, so callers dereference the result without a
// check.
std::unique_ptr<AppLocalizations> catalogueOf(const QString &locale)
{
    return lookupAppLocalizations(LocaleId::fromString(locale));
}

// A key written twice collapses into one, which the size check in
// englishTextsKeptExactlyWhereIntended would notice.
QSet<QString> keySet(std::initializer_list<const char *> keys)
{
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromLatin1(key));
    return set;
}
} // namespace

class TestAppLocalizations final : public QObject
{
    Q_OBJECT

private slots:
    void everyLanguageHasEveryMessage_data();
    void everyLanguageHasEveryMessage();
    void englishTextsKeptExactlyWhereIntended_data();
    void englishTextsKeptExactlyWhereIntended();
    void messages_data();
    void messages();
    void parameterLeadsWhereTheLanguageNeedsIt_data();
    void parameterLeadsWhereTheLanguageNeedsIt();
    void cardinalCategories_data();
    void cardinalCategories();
    void oneFormThatSpellsTheNumberServesOnlyOne();
    void isSupported_data();
    void isSupported();
    void lookupGivesTheLanguageClass_data();
    void lookupGivesTheLanguageClass();
    void lookupOfUnsupportedLocaleThrows_data();
    void lookupOfUnsupportedLocaleThrows();
    void loadIsReadyAndNeverReloads();
    void localeIdParsesSubtags_data();
    void localeIdParsesSubtags();
    void currentCatalogueIsProcessWide();
    void ofFindsTheNearestScope();
};

void TestAppLocalizations::everyLanguageHasEveryMessage_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : kLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

void TestAppLocalizations::everyLanguageHasEveryMessage()
{
    QFETCH(QString, language);
    // The catalogue is a temporary that dies at the end of this statement, so the entries must own
    // the strings used below.
    const auto english = catalogueEntries(*catalogueOf(QStringLiteral("en")));
    const auto entries = catalogueEntries(*catalogueOf(language));
    // Adding or removing a message means changing this number. Both sizes are checked before the
    // loop, as it reads the two lists with one index.
    QCOMPARE(entries.size(), 711);
    QCOMPARE(english.size(), 711);
    int withArguments = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CatalogueEntry &entry = entries.at(i);
        // Entries must come in the same order in each language, because the comparison with
        // English goes by position.
        QCOMPARE(entry.key, english.at(i).key);
        QVERIFY2(!entry.text.trimmed().isEmpty(), qPrintable(entry.key));
        if (!entry.arguments.isEmpty())
            ++withArguments;
        // Each argument carries the sample value that was put into the text. A translation that
        // lost its placeholder does not contain the value and fails with the key and the
        // argument's name.
        for (const auto &[name, value] : entry.arguments)
            QVERIFY2(entry.text.contains(value),
                     qPrintable(entry.key + u" lacks "_qs + name + u": "_qs + entry.text));
    }
    // The number of messages with parameters is the same in each language. It also keeps the check
    // above from passing merely because no entry listed any arguments.
    QCOMPARE(withArguments, 46);
}

void TestAppLocalizations::englishTextsKeptExactlyWhereIntended_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSet<QString>>("kept");

    // These five keys keep the English text in all four other languages.
    const QSet<QString> everywhere =
        keySet({"appTitle", "dns", "dnsCloudflare", "dnsGoogle", "promoCodeHint"});
    // These ten keep the English text in Persian, Kazakh and Chinese; Russian translates them, so
    // its row leaves this set out.
    const QSet<QString> exitFilter = keySet(
        {"rtAutoFilterAllow", "rtAutoFilterAny", "rtAutoFilterBlock", "rtAutoFilterPickCountries",
         "rtAutoFilterSubtitle", "rtEntryOnly", "rtHomeCountryHint", "rtHomeCountryLabel",
         "rtHomeCountryPick", "rtHomeCountryUnset"});
    QTest::newRow("fa") << QStringLiteral("fa")
                        << (everywhere + exitFilter +
                            keySet({"unitMs", "speedTestUnit", "speedTestMs"}));
    QTest::newRow("kk") << QStringLiteral("kk")
                        << (everywhere + exitFilter + keySet({"killSwitch", "amEmailLabel"}));
    QTest::newRow("ru") << QStringLiteral("ru")
                        << (everywhere + keySet({"killSwitch", "amEmailLabel"}));
    QTest::newRow("zh") << QStringLiteral("zh")
                        << (everywhere + exitFilter +
                            keySet({"killSwitch", "unitMs", "speedTestUnit"}));
}

void TestAppLocalizations::englishTextsKeptExactlyWhereIntended()
{
    QFETCH(QString, language);
    QFETCH(QSet<QString>, kept);
    const auto english = catalogueEntries(*catalogueOf(QStringLiteral("en")));
    const auto entries = catalogueEntries(*catalogueOf(language));
    QCOMPARE(entries.size(), english.size());
    // Keys are collected over the whole catalogue before anything fails, so one run reports them
    // together.
    QStringList untranslated;
    QStringList translatedByMistake;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The match has to hold both ways. A text equal to English must be listed in kept, and a
        // listed text must still equal English, so translating one means removing its key from the
        // table.
        const bool same = entries.at(i).text == english.at(i).text;
        if (same && !kept.contains(entries.at(i).key))
            untranslated.append(entries.at(i).key);
        if (!same && kept.contains(entries.at(i).key))
            translatedByMistake.append(entries.at(i).key);
    }
    // The list is cut to 20 keys, since a catalogue that was never translated would otherwise
    // print hundreds.
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(u"same as English: "_qs + untranslated.mid(0, 20).join(u", ")));
    QVERIFY2(translatedByMistake.isEmpty(),
             qPrintable(u"should keep English: "_qs + translatedByMistake.join(u", ")));
    // The sets add up to 5 + 2 = 7 for ru, 5 + 10 + 2 = 17 for kk and 5 + 10 + 3 = 18 for fa and
    // zh. A key repeated between two sets would make the union smaller and fail here.
    QCOMPARE(kept.size(), language == u"ru" ? 7 : language == u"kk" ? 17 : 18);
}

void TestAppLocalizations::messages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("expected");

    // The count is captured by value because the call is made only when the row runs, after this
    // function has returned.
    const auto devices = [](int n) {
        return Message([n](const AppLocalizations &c) { return c.deviceCountLabel(n); });
    };
    const auto refreshed = [](int n) {
        return Message([n](const AppLocalizations &c) { return c.hmRefreshedServers(n); });
    };
    const auto rules = [](int n) {
        return Message([n](const AppLocalizations &c) { return c.hmRulesCount(n); });
    };
    // Expected texts are UTF-8 literals and need fromUtf8; language codes are plain ASCII.
    const auto add = [](const char *name, const char *language, const Message &message,
                        const char *expected) {
        QTest::newRow(name) << QString::fromLatin1(language) << message
                            << QString::fromUtf8(expected);
    };

    add("en devices 1", "en", devices(1), "1 device");
    add("en devices 0", "en", devices(0), "0 devices");
    add("en devices 2", "en", devices(2), "2 devices");
    // Russian goes by the last digits. 21 takes the form of 1 and 22 that of 2, but 11 and 111 end
    // in 11 and take the same form as 5.
    add("ru devices 1", "ru", devices(1), "1 устройство");
    add("ru devices 21", "ru", devices(21), "21 устройство");
    add("ru devices 2", "ru", devices(2), "2 устройства");
    add("ru devices 22", "ru", devices(22), "22 устройства");
    add("ru devices 5", "ru", devices(5), "5 устройств");
    add("ru devices 11", "ru", devices(11), "11 устройств");
    add("ru devices 111", "ru", devices(111), "111 устройств");
    // Chinese has a single form, so 1 and 5 differ only in the number.
    add("zh devices 1", "zh", devices(1), "1 台设备");
    add("zh devices 5", "zh", devices(5), "5 台设备");
    add("fa devices 0", "fa", devices(0), "0 دستگاه");
    add("kk devices 1", "kk", devices(1), "1 құрылғы");

    // This message has a text of its own for zero, unlike the device count, which prints 0 as a
    // number.
    add("en refreshed 0", "en", refreshed(0), "No servers updated");
    add("en refreshed 1", "en", refreshed(1), "1 server updated");
    add("en refreshed 3", "en", refreshed(3), "3 servers updated");
    add("ru refreshed 0", "ru", refreshed(0), "Серверов нет");
    add("ru refreshed 1", "ru", refreshed(1), "Обновлено: 1 сервер");
    add("ru refreshed 3", "ru", refreshed(3), "Обновлено: 3 сервера");
    add("ru refreshed 5", "ru", refreshed(5), "Обновлено: 5 серверов");
    // 21 does not take the form of 1 here, although it does in the device count above. That is the
    // outcome of a one form reserved for the number 1, the rule tested in
    // oneFormThatSpellsTheNumberServesOnlyOne.
    add("ru refreshed 21", "ru", refreshed(21), "Обновлено: 21 серверов");
    add("kk refreshed 0", "kk", refreshed(0), "Серверлер жоқ");
    add("kk refreshed 1", "kk", refreshed(1), "1 сервер жаңартылды");
    add("kk refreshed 4", "kk", refreshed(4), "4 сервер жаңартылды");
    add("zh refreshed 0", "zh", refreshed(0), "没有服务器");
    add("zh refreshed 1", "zh", refreshed(1), "已更新 1 台服务器");
    add("fa refreshed 0", "fa", refreshed(0), "سروری نیست");
    add("fa refreshed 7", "fa", refreshed(7), "7 سرور بهروز شد");

    add("en rules 1", "en", rules(1), "1 rule");
    add("en rules 4", "en", rules(4), "4 rules");
    add("ru rules 1", "ru", rules(1), "1 правило");
    add("ru rules 3", "ru", rules(3), "3 правила");
    // 12 ends in 2 but lies between 11 and 14, which take the many form.
    add("ru rules 12", "ru", rules(12), "12 правил");
    add("kk rules 1", "kk", rules(1), "1 ереже");
    add("fa rules 1", "fa", rules(1), "1 قانون");
    add("zh rules 1", "zh", rules(1), "1 条规则");

    add("ints plain", "en",
        Message([](const AppLocalizations &c) { return c.rtRulesShown(20, 135); }),
        "Showing 20 of 135");
    // The number must appear as 1042, with no separator between the thousands and the hundreds.
    add("ints no grouping", "en",
        Message([](const AppLocalizations &c) { return c.supportSuccessBodyWithNumber(1042); }),
        "Ticket #1042 created. Replies arrive in your account email.");
    // Even in Persian the digits stay ASCII and ungrouped.
    add("ints ascii in persian", "fa", refreshed(1234567), "1234567 سرور بهروز شد");
    // This message has no plural forms: zero goes through the same "day(s)" text as other counts
    // would.
    add("starts with zero", "en",
        Message([](const AppLocalizations &c) { return c.trialStatusBody(0); }),
        "0 day(s) left on your trial. Subscribe to keep access after it ends.");
    // The middle parameter is a QVariant and must come out as its plain text, Work.
    add("object parameter", "en", Message([](const AppLocalizations &c) {
            return c.rtConflictBody(QStringLiteral("a.com"), QVariant(QStringLiteral("Work")),
                                    QStringLiteral("block"));
        }),
        "“a.com” is already in “Work” with a different verdict (block). Only the first match "
        "applies — the other rule is ignored.");
    // Line breaks and blank lines are compared as well, so the layout of this text is fixed along
    // with its words.
    add("two line structure", "en", Message([](const AppLocalizations &c) {
            return c.passphraseFileBody(QStringLiteral("1234"), QStringLiteral("pass word"));
        }),
        "Tavrin — anonymous account\n\nAccount number: 1234\nPassphrase: pass word\n\nKeep this "
        "file safe. There is no recovery if you lose either value. Sign in via 'Sign in by "
        "passphrase' on the login screen.");
    // The call passes 2 and then 5, but the Kazakh text names 5 first. Parameters have to be
    // placed by name or index, not in the order in which they are passed.
    add("kk parameter order", "kk",
        Message([](const AppLocalizations &c) { return c.onboardingProgress(2, 5); }),
        "5 қадамның 2-і");
    // The same call puts the version at the start in Kazakh and, in the next row, at the end in
    // Russian.
    add("kk version first", "kk",
        Message([](const AppLocalizations &c) { return c.updateAvailableTitle(u"v1.4"_qs); }),
        "v1.4 нұсқасы қолжетімді");
    add("ru version last", "ru",
        Message([](const AppLocalizations &c) { return c.updateAvailableTitle(u"v1.4"_qs); }),
        "Доступна версия v1.4");
    add("product name kept", "ru", Message([](const AppLocalizations &c) { return c.appTitle(); }),
        "Tavrin");
}

void TestAppLocalizations::messages()
{
    QFETCH(QString, language);
    QFETCH(Message, message);
    QFETCH(QString, expected);
    // Locale-aware number formatting must not leak into the texts.
    const QLocale previous;
    // This locale writes numbers with Persian digits, so a text formatted through the default
    // locale would no longer match the ASCII digits expected.
    QLocale::setDefault(QLocale(QStringLiteral("fa_IR")));
    const QString text = message(*catalogueOf(language));
    // Restored before the comparison, because a failing QCOMPARE leaves the function and later
    // rows would run under the Persian locale.
    QLocale::setDefault(previous);
    QCOMPARE(text, expected);
}

void TestAppLocalizations::parameterLeadsWhereTheLanguageNeedsIt_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("leads");
    // The leads column says whether the text begins with the inserted value. The same key can
    // differ by language: trialStatusBody opens with the number in English and Persian, but not in
    // Kazakh, Russian or Chinese.
    const struct
    {
        const char *language;
        const char *key;
        bool leads;
    } rows[] = {{"kk", "lcIntroCode", true},       {"kk", "passphraseFileSaved", true},
                {"kk", "qrLoginCountdown", true},  {"zh", "qrLoginCountdown", true},
                {"en", "qrLoginCountdown", false}, {"en", "trialStatusBody", true},
                {"fa", "trialStatusBody", true},   {"kk", "trialStatusBody", false},
                {"ru", "trialStatusBody", false},  {"zh", "trialStatusBody", false}};
    for (const auto &row : rows)
        QTest::addRow("%s %s", row.language, row.key)
            << QString::fromLatin1(row.language) << QString::fromLatin1(row.key) << row.leads;
}

void TestAppLocalizations::parameterLeadsWhereTheLanguageNeedsIt()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(bool, leads);
    const auto entries = catalogueEntries(*catalogueOf(language));
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const CatalogueEntry &e) { return e.key == key; });
    // Checked first, since a misspelt key gives the end iterator, which must not be dereferenced.
    QVERIFY(entry != entries.cend());
    // Only the first argument is looked at below, so the row makes sense only for a message with
    // exactly one.
    QCOMPARE(entry->arguments.size(), 1);
    // Comparing with leads tests both directions: a row with false fails if the value does come
    // first.
    QVERIFY2(entry->text.startsWith(entry->arguments.first().second) == leads,
             qPrintable(entry->text));
}

void TestAppLocalizations::cardinalCategories_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<PluralCategory>("category");
    // These are the rules of the language alone, whatever forms a message offers. Persian counts 0
    // as One where English gives Other, and Chinese gives Other even for 1. In Russian 101 is One
    // because it ends in 1 but not in 11, while 111 is Many; 24 is Few and 0 is Many.
    const struct
    {
        const char *language;
        int count;
        PluralCategory category;
    } rows[] = {{"en", 1, PluralCategory::One},   {"en", 0, PluralCategory::Other},
                {"kk", 1, PluralCategory::One},   {"kk", 2, PluralCategory::Other},
                {"fa", 0, PluralCategory::One},   {"fa", 1, PluralCategory::One},
                {"fa", 2, PluralCategory::Other}, {"zh", 1, PluralCategory::Other},
                {"ru", 1, PluralCategory::One},   {"ru", 21, PluralCategory::One},
                {"ru", 101, PluralCategory::One}, {"ru", 11, PluralCategory::Many},
                {"ru", 2, PluralCategory::Few},   {"ru", 24, PluralCategory::Few},
                {"ru", 12, PluralCategory::Many}, {"ru", 0, PluralCategory::Many},
                {"ru", 111, PluralCategory::Many}};
    for (const auto &row : rows)
        QTest::addRow("%s %d", row.language, row.count)
            << QString::fromLatin1(row.language) << row.count << row.category;
}

void TestAppLocalizations::cardinalCategories()
{
    QFETCH(QString, language);
    QFETCH(int, count);
    QFETCH(PluralCategory, category);
    QCOMPARE(PluralSelector::cardinalCategory(count, language), category);
}

void TestAppLocalizations::oneFormThatSpellsTheNumberServesOnlyOne()
{
    const QString ru = QStringLiteral("ru");
    // The flags name the forms a message offers, and oneOnlyForOne reserves the one form for the
    // number 1 itself. So 21, in category One, falls to Other, and so does 5, whose category Many
    // has no form here. 0 takes the zero form because there is one.
    const PluralForms spelled{.zero = true, .one = true, .few = true, .oneOnlyForOne = true};
    QCOMPARE(PluralSelector::select(1, ru, spelled), PluralCategory::One);
    QCOMPARE(PluralSelector::select(21, ru, spelled), PluralCategory::Other);
    QCOMPARE(PluralSelector::select(0, ru, spelled), PluralCategory::Zero);
    QCOMPARE(PluralSelector::select(5, ru, spelled), PluralCategory::Other);
    // Without the reservation 21 may use the one form. With no zero form, 0 follows its Russian
    // category, Many.
    const PluralForms counted{.one = true, .few = true, .many = true};
    QCOMPARE(PluralSelector::select(21, ru, counted), PluralCategory::One);
    QCOMPARE(PluralSelector::select(0, ru, counted), PluralCategory::Many);
}

void TestAppLocalizations::isSupported_data()
{
    QTest::addColumn<LocaleId>("locale");
    QTest::addColumn<bool>("supported");
    // Only the language decides. Script and region may be anything, so zh_Hant_TW and ru_KZ are
    // supported just like the bare codes.
    for (const char *name :
         {"en", "en_US", "fa_IR", "kk_KZ", "ru_RU", "zh_Hans_CN", "zh_Hant_TW", "ru_KZ", "en_GB"})
        QTest::newRow(name) << LocaleId::fromString(QString::fromLatin1(name)) << true;
    // Language codes are case-sensitive: EN and En_US are refused although en is supported.
    for (const char *name : {"uk", "de", "EN", "En_US", ""})
        QTest::newRow(name) << LocaleId::fromString(QString::fromLatin1(name)) << false;
    // The same decision has to come out when the locale starts as a QLocale instead of a string.
    QTest::newRow("QLocale zh_Hant_TW")
        << LocaleId::fromQLocale(QLocale(QStringLiteral("zh_Hant_TW"))) << true;
    QTest::newRow("QLocale de_AT")
        << LocaleId::fromQLocale(QLocale(QStringLiteral("de_AT"))) << false;
}

void TestAppLocalizations::isSupported()
{
    QFETCH(LocaleId, locale);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizations::delegate.isSupported(locale), supported);
}

void TestAppLocalizations::lookupGivesTheLanguageClass_data()
{
    QTest::addColumn<LocaleId>("locale");
    QTest::addColumn<QString>("localeName");
    // The region plays no part in the choice: ru_BY gets the catalogue named ru, whichever way the
    // LocaleId was made.
    QTest::newRow("ru_BY") << LocaleId::fromString(u"ru_BY"_qs) << u"ru"_qs;
    QTest::newRow("QLocale ru_BY") << LocaleId::fromQLocale(QLocale(u"ru_BY"_qs)) << u"ru"_qs;
    QTest::newRow("zh_Hant_TW") << LocaleId::fromString(u"zh_Hant_TW"_qs) << u"zh"_qs;
    QTest::newRow("fa_IR") << LocaleId::fromString(u"fa_IR"_qs) << u"fa"_qs;
    QTest::newRow("kk") << LocaleId::fromString(u"kk"_qs) << u"kk"_qs;
    QTest::newRow("en_GB") << LocaleId::fromString(u"en_GB"_qs) << u"en"_qs;
}

void TestAppLocalizations::lookupGivesTheLanguageClass()
{
    QFETCH(LocaleId, locale);
    QFETCH(QString, localeName);
    // Kept alive to the end, so the second lookup cannot be handed the same address and comparing
    // the two pointers means something.
    const auto catalogue = lookupAppLocalizations(locale);
    QVERIFY(catalogue);
    QCOMPARE(catalogue->localeName(), localeName);
    // A new object per lookup: nothing is cached between loads.
    QVERIFY(lookupAppLocalizations(locale).get() != catalogue.get());
}

void TestAppLocalizations::lookupOfUnsupportedLocaleThrows_data()
{
    QTest::addColumn<LocaleId>("locale");
    // The name as the error message must show it, with underscores and with the script if there is
    // one.
    QTest::addColumn<QString>("written");
    QTest::newRow("de_AT") << LocaleId::fromString(u"de_AT"_qs) << u"de_AT"_qs;
    QTest::newRow("QLocale de_AT") << LocaleId::fromQLocale(QLocale(u"de_AT"_qs)) << u"de_AT"_qs;
    QTest::newRow("sr_Latn_RS") << LocaleId::fromString(u"sr_Latn_RS"_qs) << u"sr_Latn_RS"_qs;
    QTest::newRow("EN") << LocaleId::fromString(u"EN"_qs) << u"EN"_qs;
}

void TestAppLocalizations::lookupOfUnsupportedLocaleThrows()
{
    QFETCH(LocaleId, locale);
    QFETCH(QString, written);
    try {
        lookupAppLocalizations(locale);
        QFAIL("no error for an unsupported locale");
    } catch (const LocalizationError &error) {
        const QString message = QString::fromStdString(error.what());
        const QString first = u"AppLocalizations.delegate failed to load unsupported locale \""_qs +
                              written + u"\". "_qs;
        QVERIFY2(message.startsWith(first), qPrintable(message));
        // After the fixed beginning the message must go on for more than 20 characters, so an
        // explanation has to follow the locale name.
        QVERIFY2(message.size() > first.size() + 20, qPrintable(message));
    }
    // load() itself has to throw. An error merely stored in the returned future would fail this
    // check, because result() is not called.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppLocalizations::delegate.load(locale));
}

void TestAppLocalizations::loadIsReadyAndNeverReloads()
{
    const auto future = AppLocalizations::delegate.load(LocaleId::fromString(u"zh_Hans_CN"_qs));
    // The future is finished as soon as load() returns, so callers can take the result without
    // waiting or running an event loop.
    QVERIFY(future.isFinished());
    QVERIFY(future.result());
    QCOMPARE(future.result()->localeName(), u"zh"_qs);
    const AppLocalizationsDelegate other;
    // The answer is no both for another delegate and for the same one.
    QVERIFY(!AppLocalizations::delegate.shouldReload(other));
    QVERIFY(!AppLocalizations::delegate.shouldReload(AppLocalizations::delegate));
}

void TestAppLocalizations::localeIdParsesSubtags_data()
{
    QTest::addColumn<LocaleId>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("country");
    QTest::newRow("full") << LocaleId::fromString(u"zh_Hans_CN"_qs) << u"zh"_qs << u"Hans"_qs
                          << u"CN"_qs;
    // Dashes separate subtags just as underscores do.
    QTest::newRow("dashes") << LocaleId::fromString(u"sr-Latn-RS"_qs) << u"sr"_qs << u"Latn"_qs
                            << u"RS"_qs;
    // A numeric region such as 419 lands in country, and the script stays empty.
    QTest::newRow("region number")
        << LocaleId::fromString(u"es_419"_qs) << u"es"_qs << QString() << u"419"_qs;
    QTest::newRow("language only")
        << LocaleId::fromString(u"kk"_qs) << u"kk"_qs << QString() << QString();
    // A script that the language and region already imply is left out when converting from
    // QLocale. The string zh_Hans_CN in the first row keeps Hans, because there it was written
    // out.
    QTest::newRow("QLocale implied script")
        << LocaleId::fromQLocale(QLocale(u"zh_CN"_qs)) << u"zh"_qs << QString() << u"CN"_qs;
    // Serbian in Serbia implies Cyrillic, so Latn carries information and has to be kept.
    QTest::newRow("QLocale other script")
        << LocaleId::fromQLocale(QLocale(u"sr_Latn_RS"_qs)) << u"sr"_qs << u"Latn"_qs << u"RS"_qs;
}

void TestAppLocalizations::localeIdParsesSubtags()
{
    QFETCH(LocaleId, locale);
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, country);
    QCOMPARE(locale.language, language);
    QCOMPARE(locale.script, script);
    QCOMPARE(locale.country, country);
}

void TestAppLocalizations::currentCatalogueIsProcessWide()
{
    std::shared_ptr<AppLocalizations> ru = catalogueOf(u"ru"_qs);
    AppLocalizations::setCurrent(ru);
    // The pointers are equal, so setCurrent() shares the catalogue it is given and does not copy
    // it.
    QCOMPARE(AppLocalizations::current().get(), ru.get());
    // Passing null clears the current catalogue. Without this step ofFindsTheNearestScope, which
    // begins by expecting none, would fail.
    AppLocalizations::setCurrent(nullptr);
    QVERIFY(!AppLocalizations::current());
}

QTEST_GUILESS_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"

void TestAppLocalizations::ofFindsTheNearestScope()
{
    // Each parent is declared before its child, so the children are destroyed first. In the
    // opposite order a parent would try to delete a child that lives on the stack.
    QObject root;
    QObject middle(&root);
    QObject leaf(&middle);
    QVERIFY(!AppLocalizations::of(&leaf)); // no scope and no current catalogue: nothing

    const std::shared_ptr<AppLocalizations> en = catalogueOf(u"en"_qs);
    AppLocalizations::setCurrent(en);
    // With no scope on leaf or its ancestors, of() falls back to the current catalogue.
    QCOMPARE(AppLocalizations::of(&leaf).get(), en.get());

    const std::shared_ptr<AppLocalizations> kk = catalogueOf(u"kk"_qs);
    const std::shared_ptr<AppLocalizations> zh = catalogueOf(u"zh"_qs);
    LocalizationScope::install(&root, kk);
    LocalizationScope::install(&middle, zh);
    // The leaf has no scope of its own, so the search climbs to middle and stops there; the scope
    // on root is not reached. For root its own scope counts, and neither lookup uses the current
    // English catalogue.
    QCOMPARE(AppLocalizations::of(&leaf).get(), zh.get());
    QCOMPARE(AppLocalizations::of(&root).get(), kk.get());
    LocalizationScope::install(&middle, kk); // replaces, never stacks
    QCOMPARE(AppLocalizations::of(&leaf).get(), kk.get());
    // Cleared again because the setting outlives this test's objects.
    AppLocalizations::setCurrent(nullptr);
}
