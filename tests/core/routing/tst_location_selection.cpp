/*
 * Tests how a location selection and an automatic exit filter are read from JSON, written back and
 * applied. Table rows hold the stored text, which is parsed and given to fromJson; the result is
 * checked through its accessors and its dumped text, and reading the written form again must give
 * an equal value. Selections are also turned into the query string of a configuration request.
 * Values of the wrong type raise RecordFormatError, except in the filter's country list, which is
 * read leniently. The last table runs autoExitCountryAllowed against filters built directly in
 * code.
 */
#include "controlplane/account_service.h"
#include "routing/auto_routing_pref.h"
#include "routing/location_selection.h"
#include "util/record_format_error.h"

#include "support/string_list.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Decodes as UTF-8 and keeps the raw-string JSON in the tables short.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

class TestLocationSelection final : public QObject
{
    Q_OBJECT

private slots:
    void selectionRoundTrip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isAuto");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("query");
        QTest::newRow("automatic") << q("{}") << true << q("{}") << q("");
        // The presence of the key decides: an empty country ends the automatic state and is
        // written back, yet it adds nothing to the query.
        QTest::newRow("empty country is chosen")
            << q(R"({"country":""})") << false << q(R"({"country":""})") << q("");
        // Hops alone also make a selection non-automatic, but they have no place in the query,
        // which stays empty.
        QTest::newRow("hops only")
            << q(R"({"hops":["a"]})") << false << q(R"({"hops":["a"]})") << q("");
        // The output order is fixed as country, city, server whatever the input order, and the
        // unknown key "other" is dropped. In the query the server is called server_id.
        QTest::newRow("country city server")
            << q(R"({"server":"s1","city":"Berlin","country":"de","other":5})") << false
            << q(R"({"country":"de","city":"Berlin","server":"s1"})")
            << q("?country=de&city=Berlin&server_id=s1");
        // The entry fields are written ahead of the hops and go into the query with an entry_
        // prefix, again without the hops.
        QTest::newRow("entry side and hops carried")
            << q(R"({"hops":["h1","h2"],"entry_server":"e3","entry_city":"Oslo","entry_country":"no"})")
            << false
            << q(R"({"entry_country":"no","entry_city":"Oslo","entry_server":"e3","hops":["h1","h2"]})")
            << q("?entry_country=no&entry_city=Oslo&entry_server_id=e3");
        // A null reads like a missing key, so the result is automatic and writes an empty object.
        QTest::newRow("nulls are absent")
            << q(R"({"country":null,"hops":null})") << true << q("{}") << q("");
    }
    void selectionRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isAuto);
        QFETCH(QString, written);
        QFETCH(QString, query);
        const LocationSelection s = LocationSelection::fromJson(Json::parse(stored.toStdString()));
        QCOMPARE(s.isAuto(), isAuto);
        // Json is the ordered variant, which dumps keys in insertion order, so comparing text also
        // pins the order in which toJson() adds them.
        QCOMPARE(QString::fromStdString(s.toJson().dump()), written);
        QCOMPARE(AccountService::configQuery(s.toConfigSelection()), query);
        QCOMPARE(LocationSelection::fromJson(s.toJson()), s);
    }

    void selectionRefusesWrongTypes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("number country") << q(R"({"country":5})");
        QTest::newRow("hops not a list") << q(R"({"hops":"a"})");
        // The elements of the list are checked too, not only that hops is an array.
        QTest::newRow("hop not a string") << q(R"({"hops":[1]})");
        QTest::newRow("not an object") << q(R"(["de"])");
    }
    void selectionRefusesWrongTypes()
    {
        QFETCH(QString, stored);
        // The parse is part of the tested expression and throws a different type on malformed
        // text, so each row must be valid JSON for the refusal to come from fromJson.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 LocationSelection::fromJson(Json::parse(stored.toStdString())));
    }

    void filterReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("countries");
        QTest::addColumn<QString>("home"); // "-" for none
        QTest::addColumn<QString>("written");
        // Mode names are matched with exact case, and an unknown text falls back to any instead of
        // being refused.
        QTest::newRow("capital mode is any")
            << q(R"({"mode":"ALLOWLIST"})") << int(AutoExitFilterMode::any) << QStringList()
            << q("-") << q(R"({"mode":"any"})");
        // "  DE " becomes de, the empty string and the number 7 are skipped, the second de is a
        // duplicate, and NL becomes nl. That leaves de, nl.
        QTest::newRow("lenient countries")
            << q(R"({"mode":"blocklist","countries":["  DE ","",7,"de","NL"]})")
            << int(AutoExitFilterMode::blocklist) << strings({"de", "nl"}) << q("-")
            << q(R"({"mode":"blocklist","countries":["de","nl"]})");
        // A value that is not a list reads as no countries, and an empty list is left out when
        // writing.
        QTest::newRow("countries as a string")
            << q(R"({"mode":"allowlist","countries":"de"})") << int(AutoExitFilterMode::allowlist)
            << QStringList() << q("-") << q(R"({"mode":"allowlist"})");
        // A home of spaces only counts as no home and is not written back.
        QTest::newRow("blank home") << q(R"({"home":"   "})") << int(AutoExitFilterMode::any)
                                    << QStringList() << q("-") << q(R"({"mode":"any"})");
        QTest::newRow("padded mixed-case home")
            << q(R"({"home":" Fr "})") << int(AutoExitFilterMode::any) << QStringList() << q("fr")
            << q(R"({"mode":"any","home":"fr"})");
    }
    void filterReading()
    {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        QFETCH(QStringList, countries);
        QFETCH(QString, home);
        QFETCH(QString, written);
        const AutoRoutingPref p = AutoRoutingPref::fromJson(Json::parse(stored.toStdString()));
        QCOMPARE(int(p.mode()), mode);
        QCOMPARE(p.countries(), countries);
        // The "-" makes an absent home differ from an empty one, which would otherwise look the
        // same in the table.
        QCOMPARE(p.homeCountry().value_or(u"-"_qs), home);
        QCOMPARE(QString::fromStdString(p.toJson().dump()), written);
        QVERIFY(AutoRoutingPref::fromJson(p.toJson()) == p);
    }

    void filterRefusesWrongTypes_data()
    {
        QTest::addColumn<QString>("stored");
        // Only an unknown text falls back to any; a mode that is not a string is refused, and so
        // is a home that is not one.
        QTest::newRow("number mode") << q(R"({"mode":1})");
        QTest::newRow("number home") << q(R"({"home":1})");
    }
    void filterRefusesWrongTypes()
    {
        QFETCH(QString, stored);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 AutoRoutingPref::fromJson(Json::parse(stored.toStdString())));
    }

    void filterBuiltInCode()
    {
        // copyWith changes just the fields that are named and keeps the others.
        const AutoRoutingPref sorted = AutoRoutingPref::defaultFilter().copyWith(
            {.mode = AutoExitFilterMode::allowlist, .countries = strings({"nl", "DE"})});
        // Normalising happens on writing: nl, DE comes out in lower case and sorted as de, nl,
        // while the object keeps what it was given.
        QCOMPARE(QString::fromStdString(sorted.toJson().dump()),
                 q(R"({"mode":"allowlist","countries":["de","nl"]})"));
        QCOMPARE(sorted.countries(), (strings({"nl", "DE"}))); // kept verbatim

        // A blank override is a state of its own: it is set, so the filter is not the default, but
        // homeCountry() reports none and the JSON carries no home.
        const AutoRoutingPref blankHome =
            AutoRoutingPref::defaultFilter().copyWith({.overrideHomeCountry = u"  "_qs});
        QVERIFY(!blankHome.isDefault());
        QVERIFY(!blankHome.homeCountry());
        QCOMPARE(QString::fromStdString(blankHome.toJson().dump()), q(R"({"mode":"any"})"));
        QVERIFY(AutoRoutingPref::defaultFilter().isDefault());

        // When one call both sets and clears the home country, clearing wins.
        const AutoRoutingPref cleared =
            blankHome.copyWith({.overrideHomeCountry = u"de"_qs, .clearHomeCountry = true});
        QVERIFY(!cleared.overrideHomeCountry());

        // Switching back to a list mode restores the list kept while the mode was any.
        const AutoRoutingPref any = sorted.copyWith({.mode = AutoExitFilterMode::any});
        QCOMPARE(any.copyWith({.mode = AutoExitFilterMode::allowlist}).countries(),
                 sorted.countries());
    }

    void exitAllowed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("countries");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("allowed");
        const int any = int(AutoExitFilterMode::any);
        const int allow = int(AutoExitFilterMode::allowlist);
        const int block = int(AutoExitFilterMode::blocklist);
        // Both sides are normalised before comparing: this row pads and capitalises the code, the
        // next one capitalises the list entry.
        QTest::newRow("padded upper in allow list")
            << q(" DE ") << allow << strings({"de"}) << q("") << true;
        QTest::newRow("listed in upper case")
            << q("de") << allow << strings({"DE"}) << q("") << true;
        QTest::newRow("not in allow list") << q("fr") << allow << strings({"de"}) << q("") << false;
        QTest::newRow("home in any") << q(" DE ") << any << QStringList() << q("de") << false;
        // The home country is refused even when the allow list names it, so that check outranks
        // the list in each mode.
        QTest::newRow("home in allow list")
            << q("de") << allow << strings({"de"}) << q("De") << false;
        QTest::newRow("home in block list")
            << q("de") << block << QStringList() << q("de") << false;
        // A code that is blank after trimming is refused although neither mode nor home restricts
        // anything.
        QTest::newRow("empty code") << q("  ") << any << QStringList() << q("") << false;
        // An empty allow list means no restriction rather than nothing allowed; fr passes, and
        // only the home country would be refused.
        QTest::newRow("empty allow list") << q("fr") << allow << QStringList() << q("de") << true;
        QTest::newRow("empty block list") << q("fr") << block << QStringList() << q("de") << true;
        QTest::newRow("blocked") << q("NL") << block << strings({"nl"}) << q("") << false;
        QTest::newRow("any ignores its list") << q("nl") << any << strings({"de"}) << q("") << true;
    }
    void exitAllowed()
    {
        QFETCH(QString, code);
        QFETCH(int, mode);
        QFETCH(QStringList, countries);
        QFETCH(QString, home);
        QFETCH(bool, allowed);
        // An empty home string in the table stands for no home country and is passed as nullopt.
        const AutoRoutingPref pref(AutoExitFilterMode(mode), countries,
                                   home.isEmpty() ? std::nullopt : std::optional<QString>(home));
        QCOMPARE(autoExitCountryAllowed(code, pref), allowed);
    }
};

QTEST_GUILESS_MAIN(TestLocationSelection)
#include "tst_location_selection.moc"
