/*
 * Table-driven Qt tests for the rules behind a location list: ordering, change detection, plan
 * gating, card state, server texts, probe targets, the no-answer verdict, tones and country names.
 * A slot ending in `_data` fills a table, and the slot with the same name without the suffix runs
 * once per row and reads it with QFETCH, so column names and types must agree between the two. The
 * builders in the anonymous namespace make countries, cities and servers in memory. These go
 * straight into static functions of LocationListRules, while country names are checked through
 * countryDisplayName with the English catalogue. No slot leaves state behind for another, so they
 * can run in any order.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_id.h"
#include "l10n/lookup_app_localizations.h"
#include "routing/country_display_name.h"
#include "routing/location_list_rules.h"

#include <QTest>

// Needed so that QList<LocationCountry> can be a table column in
// sameListComparesContentNotLength_data. The macro specialises a Qt template, so it has to stay
// outside the anonymous namespace.
Q_DECLARE_METATYPE(LocationCountry)

namespace {
// The default host is non-empty on purpose of the rules under test: probeTargets drops a server
// whose host is empty, so a test that wants that case must pass QString() itself.
LocationServer server(const QString &id, const QString &host = QStringLiteral("127.0.0.1:1"),
                      const QString &hostname = {}, const QString &coverSni = {})
{
    LocationServer s;
    s.id = id;
    s.host = host;
    s.hostname = hostname;
    s.coverSni = coverSni;
    return s;
}

// Each inner list becomes one city and its strings become server ids: {{"a"}, {"b"}} gives "City
// 1" with server a and "City 2" with server b. Equal arguments build equal countries, which the
// "identical" row of the sameList test relies on.
LocationCountry country(const QString &code, qint64 best, QList<QStringList> cities = {})
{
    LocationCountry c;
    c.code = code;
    c.bestScore = best;
    int n = 0;
    for (const QStringList &ids : cities) {
        LocationCity city;
        city.name = QStringLiteral("City ") + QString::number(++n);
        for (const QString &id : ids)
            city.servers.append(server(id));
        c.cities.append(city);
    }
    return c;
}

QStringList codes(const QList<LocationCountry> &list)
{
    QStringList out;
    for (const LocationCountry &c : list)
        out.append(c.code);
    return out;
}

// The caller owns the catalogue and must keep the pointer alive while it passes the dereferenced
// object on, as countryNames() does with its local.
std::unique_ptr<AppLocalizations> english()
{
    return lookupAppLocalizations(LocaleId::fromString(QStringLiteral("en")));
}
} // namespace

class TestLocationListRules final : public QObject
{
    Q_OBJECT

private slots:
    void displayOrderIsBestScoreFirstKeepingTies()
    {
        // The two countries with 70 are given as us, fi, which is not alphabetical. The expected
        // result keeps that order after 92 and 88, so both an unstable sort and a tie-break by
        // code would be noticed.
        const QList<LocationCountry> sorted =
            LocationListRules::displayOrder({country(u"us"_qs, 70), country(u"de"_qs, 92),
                                             country(u"fi"_qs, 70), country(u"nl"_qs, 88)});
        QCOMPARE(codes(sorted), (QStringList{u"de"_qs, u"nl"_qs, u"us"_qs, u"fi"_qs}));
    }

    // A refreshed list with other countries of the same length is a different list.
    void sameListComparesContentNotLength_data()
    {
        QTest::addColumn<QList<LocationCountry>>("other");
        QTest::addColumn<bool>("same");
        // This list must stay the same as the base built in the test function below; if only one
        // of them is edited, the "identical" row fails and the other rows no longer differ in just
        // one thing.
        const QList<LocationCountry> base{country(u"de"_qs, 90, {{u"a"_qs}}),
                                          country(u"nl"_qs, 80, {{u"b"_qs}})};
        QTest::newRow("identical") << base << true;
        QTest::newRow("other country, same count")
            << QList<LocationCountry>{country(u"de"_qs, 90, {{u"a"_qs}}),
                                      country(u"fr"_qs, 80, {{u"b"_qs}})}
            << false;
        // Only the id of the server in the second country changes, from b to c. Codes, scores and
        // all counts match, so the comparison has to descend through the cities to the servers.
        QTest::newRow("other server") << QList<LocationCountry>{country(u"de"_qs, 90, {{u"a"_qs}}),
                                                                country(u"nl"_qs, 80, {{u"c"_qs}})}
                                      << false;
        // A score of 91 instead of 90 leaves the display order as it was, yet the list must still
        // count as changed.
        QTest::newRow("other score") << QList<LocationCountry>{country(u"de"_qs, 91, {{u"a"_qs}}),
                                                               country(u"nl"_qs, 80, {{u"b"_qs}})}
                                     << false;
        QTest::newRow("shorter") << QList<LocationCountry>{country(u"de"_qs, 90, {{u"a"_qs}})}
                                 << false;
    }
    void sameListComparesContentNotLength()
    {
        QFETCH(QList<LocationCountry>, other);
        QFETCH(bool, same);
        const QList<LocationCountry> base{country(u"de"_qs, 90, {{u"a"_qs}}),
                                          country(u"nl"_qs, 80, {{u"b"_qs}})};
        QCOMPARE(LocationListRules::sameList(base, other), same);
    }

    void planGate_data()
    {
        // The "record" column separates having no account record at all from having one with some
        // plan text; an empty plan string alone could not express that.
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("mayPick");
        QTest::newRow("no record") << QString() << false << false;
        QTest::newRow("free") << u"free"_qs << true << false;
        QTest::newRow("pro") << u"pro"_qs << true << true;
        QTest::newRow("dedicated") << u"dedicated"_qs << true << true;
        QTest::newRow("trial") << u"trial"_qs << true << false;
        // Plan names are matched with exact case, so an unexpected spelling gives no right to
        // pick.
        QTest::newRow("Pro is not pro") << u"Pro"_qs << true << false;
    }
    void planGate()
    {
        QFETCH(QString, plan);
        QFETCH(bool, record);
        QFETCH(bool, mayPick);
        // Stays empty for the "no record" row, where the answer must be false without any plan
        // being looked at.
        std::optional<MeResponse> me;
        if (record) {
            me.emplace();
            me->plan = plan;
        }
        QCOMPARE(LocationListRules::mayPickServers(me), mayPick);
    }

    void cardStates_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("selCountry");
        QTest::addColumn<QString>("selServer");
        QTest::addColumn<bool>("mayPick");
        QTest::addColumn<int>("servers");
        QTest::addColumn<QString>("home");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("set");
        // selected, has selected server, expandable, home, excluded, dimmed
        QTest::addColumn<QList<bool>>("expected");
        // The modes travel through the table as int and are cast back to the enum in cardStates().
        const int any = int(AutoExitFilterMode::any);
        const int allow = int(AutoExitFilterMode::allowlist);
        const int block = int(AutoExitFilterMode::blocklist);
        QTest::newRow("plain") << u"DE"_qs << QString() << QString() << true << 2 << QString()
                               << any << QStringList{}
                               << QList<bool>{false, false, true, false, false, false};
        QTest::newRow("country selected")
            << u"DE"_qs << u"DE"_qs << QString() << true << 2 << QString() << any << QStringList{}
            << QList<bool>{true, false, true, false, false, false};
        // The selection is compared with exact case, so "de" does not select the card "DE". The
        // home country and the filter list, in the rows further down, ignore case.
        QTest::newRow("selection differs in case")
            << u"DE"_qs << u"de"_qs << QString() << true << 2 << QString() << any << QStringList{}
            << QList<bool>{false, false, true, false, false, false};
        // Picking a server moves the mark from the country to the server: selected turns false and
        // selectedServer is set, although the country matches. The id de-1 exists because two
        // servers are generated as de-0 and de-1.
        QTest::newRow("server selected")
            << u"DE"_qs << u"DE"_qs << u"de-1"_qs << true << 2 << QString() << any << QStringList{}
            << QList<bool>{false, true, true, false, false, false};
        // Five servers would be enough to expand, so the missing right to pick is what decides
        // here.
        QTest::newRow("free plan never expands")
            << u"DE"_qs << QString() << QString() << false << 5 << QString() << any << QStringList{}
            << QList<bool>{false, false, false, false, false, false};
        QTest::newRow("one server never expands")
            << u"DE"_qs << QString() << QString() << true << 1 << QString() << any << QStringList{}
            << QList<bool>{false, false, false, false, false, false};
        // " De " matches "DE" after trimming and ignoring case. The home country is excluded even
        // though the mode is any and the list is empty.
        QTest::newRow("home country, any case")
            << u"DE"_qs << QString() << QString() << true << 2 << u" De "_qs << any << QStringList{}
            << QList<bool>{false, false, true, true, true, true};
        QTest::newRow("blocked") << u"DE"_qs << QString() << QString() << true << 2 << QString()
                                 << block << QStringList{u"de"_qs}
                                 << QList<bool>{false, false, true, false, true, true};
        // Being excluded and being dimmed are separate: the blocked country stays excluded, but
        // its selected card is shown undimmed.
        QTest::newRow("blocked but selected: not dimmed")
            << u"DE"_qs << u"DE"_qs << QString() << true << 2 << QString() << block
            << QStringList{u"de"_qs} << QList<bool>{true, false, true, false, true, false};
        QTest::newRow("not allowed")
            << u"DE"_qs << QString() << QString() << true << 2 << QString() << allow
            << QStringList{u"nl"_qs} << QList<bool>{false, false, true, false, true, true};
    }
    void cardStates()
    {
        QFETCH(QString, code);
        QFETCH(QString, selCountry);
        QFETCH(QString, selServer);
        QFETCH(bool, mayPick);
        QFETCH(int, servers);
        QFETCH(QString, home);
        QFETCH(int, mode);
        QFETCH(QStringList, set);
        QFETCH(QList<bool>, expected);
        QStringList ids;
        // Ids run from de-0 to de-(servers - 1), all in one city; a row that selects de-1
        // therefore needs at least two servers.
        for (int i = 0; i < servers; ++i)
            ids.append(u"de-"_qs + QString::number(i));
        const LocationCountry c = country(code, 90, {ids});
        // An empty table string means that the field is left unset. Copying it in would change the
        // case, since a selection holding an empty country no longer counts as automatic.
        LocationSelection::Fields fields;
        if (!selCountry.isEmpty())
            fields.country = selCountry;
        if (!selServer.isEmpty())
            fields.server = selServer;
        const AutoRoutingPref filter(AutoExitFilterMode(mode), set,
                                     home.isEmpty() ? std::nullopt : std::optional(home));
        // The third argument holds the expanded codes. This card's code is always in it, so
        // expanded is true in each row and whether servers show depends on expandable alone.
        const CountryCardState state =
            LocationListRules::countryCard(c, LocationSelection(fields), {code}, mayPick, filter);
        // The order must follow the comment above the "expected" column, as the values are
        // compared by position.
        const QList<bool> got{state.selected,   state.selectedServer.has_value(),
                              state.expandable, state.home,
                              state.excluded,   state.dimmed()};
        QCOMPARE(got, expected);
        QVERIFY(state.expanded);
        // For the free plan row this means an expanded card that still shows no servers, because
        // expandable is false.
        QCOMPARE(state.showsServers(), state.expandable);
    }

    // The automatic card is marked only when both conditions hold: the selection is automatic and
    // the second argument is absent. Each of the last two checks breaks one of them.
    void autoCardNeedsNoPin()
    {
        QVERIFY(LocationListRules::autoSelected(LocationSelection::automatic(), std::nullopt));
        QVERIFY(!LocationListRules::autoSelected(LocationSelection::automatic(), u"h:1"_qs));
        LocationSelection::Fields fields;
        fields.country = u"DE"_qs;
        QVERIFY(!LocationListRules::autoSelected(LocationSelection(fields), std::nullopt));
    }

    void serverTexts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("hostname");
        QTest::addColumn<QString>("jurisdiction");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subtitle");
        // Jurisdiction "de" equals country "DE" apart from case, so the subtitle is just the city.
        QTest::newRow("named, home law")
            << u"1.2.3.4:443"_qs << u"de-1.example"_qs << u"de"_qs << u"de-1.example"_qs
            << u"de-1.example"_qs << u"Berlin"_qs;
        // Without a hostname both texts fall back to the host: the title cuts ":443" off, the pick
        // label keeps it. An empty jurisdiction adds nothing to the subtitle.
        QTest::newRow("unnamed: host without port, label keeps it")
            << u"1.2.3.4:443"_qs << QString() << QString() << u"1.2.3.4"_qs << u"1.2.3.4:443"_qs
            << u"Berlin"_qs;
        // The jurisdiction differs from the country, so the subtitle gains the word passed in by
        // the caller and the code in upper case.
        QTest::newRow("foreign law")
            << u"h"_qs << u"n"_qs << u"ch"_qs << u"n"_qs << u"n"_qs << u"Berlin · law CH"_qs;
    }
    void serverTexts()
    {
        QFETCH(QString, host);
        QFETCH(QString, hostname);
        QFETCH(QString, jurisdiction);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, subtitle);
        LocationServer s = server(u"x"_qs, host, hostname);
        s.jurisdiction = jurisdiction;
        QCOMPARE(LocationListRules::serverTitle(s), title);
        QCOMPARE(LocationListRules::serverPickLabel(s), label);
        QCOMPARE(LocationListRules::serverSubtitle(u"Berlin"_qs, s, u"DE"_qs, u"law"_qs), subtitle);
    }

    void probeTargetsAndTestNames()
    {
        LocationCountry c = country(u"de"_qs, 90);
        LocationCity city;
        city.name = u"Berlin"_qs;
        // Server b has a name but an empty host, which shows that the missing host is what removes
        // it from the targets. The others cover the name choice: a has a cover name that wins over
        // its hostname, c has only a hostname, and d has neither and yields an empty string.
        city.servers = {server(u"a"_qs, u"h:1"_qs, u"name"_qs, u"cover"_qs),
                        server(u"b"_qs, QString(), u"name"_qs),
                        server(u"c"_qs, u"h:3"_qs, u"name"_qs), server(u"d"_qs, u"h:4"_qs)};
        c.cities = {city};
        const QList<LocationServer> targets = LocationListRules::probeTargets({c});
        QStringList ids;
        QStringList names;
        for (const LocationServer &s : targets) {
            ids.append(s.id);
            names.append(LocationListRules::testServerName(s));
        }
        // The targets keep the order of the servers in the list.
        QCOMPARE(ids, (QStringList{u"a"_qs, u"c"_qs, u"d"_qs}));
        QCOMPARE(names, (QStringList{u"cover"_qs, u"name"_qs, QString()}));
    }

    void nothingResponds_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("probing");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QStringList>("measured");
        QTest::addColumn<bool>("expected");
        // The verdict needs all of it at once: probing finished, none still running, at least one
        // country, and no server with a measurement. The rows below each break one condition.
        QTest::newRow("no answer") << true << false << false << QStringList{} << true;
        // The measured server b sits in the second city, so the search must not stop after the
        // first one.
        QTest::newRow("one answer") << true << false << false << QStringList{u"b"_qs} << false;
        QTest::newRow("not done") << false << false << false << QStringList{} << false;
        QTest::newRow("still probing") << true << true << false << QStringList{} << false;
        // An empty list has no server that answered either, but it must not be reported as servers
        // failing to respond.
        QTest::newRow("no countries") << true << false << true << QStringList{} << false;
    }
    void nothingResponds()
    {
        QFETCH(bool, done);
        QFETCH(bool, probing);
        QFETCH(bool, empty);
        QFETCH(QStringList, measured);
        QFETCH(bool, expected);
        QList<LocationCountry> list;
        if (!empty)
            list = {country(u"de"_qs, 90, {{u"a"_qs}, {u"b"_qs}})};
        QCOMPARE(LocationListRules::nothingResponds(
                     list, done, probing,
                     [&measured](const QString &id) { return measured.contains(id); }),
                 expected);
    }

    void tones()
    {
        using T = LocationListRules::Tone;
        // The limits are tested on both sides. A lower ping is better and 200 already leaves the
        // good range; a higher score is better, with 50 to 69 in the middle and 70 the first good
        // value.
        QCOMPARE(LocationListRules::pingTone(199), T::good);
        QCOMPARE(LocationListRules::pingTone(200), T::middling);
        QCOMPARE(LocationListRules::scoreTone(49), T::poor);
        QCOMPARE(LocationListRules::scoreTone(50), T::middling);
        QCOMPARE(LocationListRules::scoreTone(69), T::middling);
        QCOMPARE(LocationListRules::scoreTone(70), T::good);
    }

    // Every named code gives its own catalogue text; anything else comes back upper-cased.
    void countryNames()
    {
        const auto en = english();
        const QStringList &named = namedCountryCodes();
        // Adding or removing a named country means changing this count and the one after the loop.
        QCOMPARE(named.size(), 64);
        QSet<QString> names;
        // Lower-case input also exercises the case folding. A code without a text would come back
        // as the bare upper-case code, which the comparison with an upper-case list entry catches.
        for (const QString &code : named) {
            const QString name = countryDisplayName(code.toLower(), *en);
            QVERIFY2(!name.isEmpty() && name != code, qPrintable(code));
            names.insert(name);
        }
        // Two codes that share a text would collapse in the set and make it smaller than 64.
        QCOMPARE(names.size(), 64);
        QCOMPARE(countryDisplayName(u"ae"_qs, *en), u"UAE"_qs);
        QCOMPARE(countryDisplayName(u"Gb"_qs, *en), u"United Kingdom"_qs);
        QCOMPARE(countryDisplayName(u"KR"_qs, *en), u"South Korea"_qs);
        QCOMPARE(countryDisplayName(u"xq"_qs, *en), u"XQ"_qs);
        // The code is not trimmed, so the padded form misses the "de" entry and comes back
        // upper-cased with its spaces.
        QCOMPARE(countryDisplayName(u" de "_qs, *en), u" DE "_qs);
        QCOMPARE(countryDisplayName(QString(), *en), QString());
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLocationListRules)
#include "tst_location_list_rules.moc"
