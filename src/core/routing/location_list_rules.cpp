/*
 * Holds the decisions behind the location list as functions of their arguments alone, with no
 * state kept between calls. One group orders and compares the served countries, another derives
 * what a country card and a server row show, and a third picks the servers to probe and grades the
 * results. The country card combines the selection, the expanded set, the plan and the filter, and
 * draws on the server count for its expand button.
 */
#include "routing/location_list_rules.h"

#include <algorithm>

namespace {
// Compares field by field, so a field added to LocationServer that the list shows must be added
// here too, or sameList() will miss its changes.
bool sameServer(const LocationServer &a, const LocationServer &b)
{
    return a.id == b.id && a.host == b.host && a.hostname == b.hostname &&
           a.coverSni == b.coverSni && a.score == b.score && a.jurisdiction == b.jurisdiction &&
           a.trafficLogEnabled == b.trafficLogEnabled;
}

bool sameCity(const LocationCity &a, const LocationCity &b)
{
    // Giving std::equal both end iterators makes lists of different length unequal instead of
    // reading past the shorter one.
    return a.name == b.name && std::equal(a.servers.begin(), a.servers.end(), b.servers.begin(),
                                          b.servers.end(), sameServer);
}

bool sameCountry(const LocationCountry &a, const LocationCountry &b)
{
    return a.code == b.code && a.bestScore == b.bestScore &&
           std::equal(a.cities.begin(), a.cities.end(), b.cities.begin(), b.cities.end(), sameCity);
}
} // namespace

QList<LocationCountry> LocationListRules::displayOrder(QList<LocationCountry> countries)
{
    // Scores 70, 90, 70 become 90 and then the two 70s as served. The sort must be stable for
    // that.
    std::stable_sort(countries.begin(), countries.end(),
                     [](const LocationCountry &a, const LocationCountry &b) {
                         return a.bestScore > b.bestScore;
                     });
    return countries;
}

bool LocationListRules::sameList(const QList<LocationCountry> &a, const QList<LocationCountry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameCountry);
}

bool LocationListRules::mayPickServers(const std::optional<MeResponse> &me)
{
    if (!me)
        return false;
    // The plan names are matched exactly, including case.
    return me->plan == QLatin1String("pro") || me->plan == QLatin1String("dedicated");
}

bool LocationListRules::autoSelected(const LocationSelection &selection,
                                     const std::optional<QString> &pinnedServer)
{
    return selection.isAuto() && !pinnedServer;
}

int LocationListRules::serverCount(const LocationCountry &country)
{
    int count = 0;
    for (const LocationCity &city : country.cities)
        count += int(city.servers.size());
    return count;
}

CountryCardState LocationListRules::countryCard(const LocationCountry &country,
                                                const LocationSelection &selection,
                                                const QSet<QString> &expanded, bool mayPickServers,
                                                const AutoRoutingPref &filter)
{
    CountryCardState state;
    // An absent country equals no code, so under the automatic selection no card is ours.
    const bool ours = selection.country() == country.code;
    // The country and one of its servers are never both selected: a chosen server takes the mark
    // away from the country itself.
    state.selected = ours && !selection.server();
    if (ours && selection.server())
        state.selectedServer = selection.server();
    state.expanded = expanded.contains(country.code);
    state.mayPickServers = mayPickServers;
    const std::optional<QString> home = filter.homeCountry();
    // Only the card's code is lower-cased, so the filter's home country has to be lower case to
    // match.
    state.home = home && *home == country.code.toLower();
    state.excluded = !autoExitCountryAllowed(country.code, filter);
    // Servers are counted across cities: two cities with one server each are enough for the
    // button, a single server is not.
    state.expandable = mayPickServers && serverCount(country) > 1;
    return state;
}

QString LocationListRules::serverTitle(const LocationServer &server)
{
    if (!server.hostname.isEmpty())
        return server.hostname;
    const qsizetype colon = server.host.indexOf(u':');
    // "node7:443" becomes "node7"; a host without a colon is kept whole.
    return colon < 0 ? server.host : server.host.left(colon);
}

QString LocationListRules::serverPickLabel(const LocationServer &server)
{
    return server.hostname.isEmpty() ? server.host : server.hostname;
}

QString LocationListRules::serverSubtitle(const QString &city, const LocationServer &server,
                                          const QString &countryCode, const QString &lawWord)
{
    // With city "Berlin", country "de" and law word "law", jurisdiction "ch" gives "Berlin · law
    // CH", while "DE" or an empty one gives just "Berlin".
    const QString law = server.jurisdiction.toUpper();
    if (law.isEmpty() || law == countryCode.toUpper())
        return city;
    return city + QStringLiteral(" · ") + lawWord + u' ' + law;
}

QList<LocationServer> LocationListRules::probeTargets(const QList<LocationCountry> &countries)
{
    QList<LocationServer> out;
    for (const LocationCountry &country : countries)
        for (const LocationCity &city : country.cities)
            for (const LocationServer &server : city.servers)
                if (!server.host.isEmpty())
                    out.append(server);
    return out;
}

QString LocationListRules::testServerName(const LocationServer &server)
{
    // An empty answer tells the probe that there is no name to test with, and it then records -1
    // without testing.
    if (!server.coverSni.isEmpty())
        return server.coverSni;
    return server.hostname;
}

bool LocationListRules::nothingResponds(const QList<LocationCountry> &countries, bool probeDone,
                                        bool probing,
                                        const std::function<bool(const QString &id)> &hasLatency)
{
    // Before the probe has finished, missing latencies prove nothing, and an empty list has no
    // servers to call silent.
    if (!probeDone || probing || countries.isEmpty())
        return false;
    for (const LocationCountry &country : countries)
        for (const LocationCity &city : country.cities)
            for (const LocationServer &server : city.servers)
                if (hasLatency(server.id))
                    return false;
    // Also reached when the countries hold no servers at all.
    return true;
}

LocationListRules::Tone LocationListRules::pingTone(qint64 ms)
{
    // 199 is good and 200 middling; a ping is never graded poor. A negative value would count as
    // good, so failed tests must be filtered out beforehand.
    return ms >= 200 ? Tone::middling : Tone::good;
}

LocationListRules::Tone LocationListRules::scoreTone(qint64 score)
{
    // 49 is poor, 50 and 69 are middling, 70 is good.
    if (score < 50)
        return Tone::poor;
    if (score < 70)
        return Tone::middling;
    return Tone::good;
}
