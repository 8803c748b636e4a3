#pragma once

#include "controlplane/records/location_country.h"
#include "controlplane/records/me_response.h"
#include "routing/auto_routing_pref.h"
#include "routing/location_selection.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// What one country card of the location list shows, from the selection, the filter and the plan.
struct CountryCardState
{
    bool selected = false;                 // the country itself, no server
    std::optional<QString> selectedServer; // a server of this country is the selection
    bool expanded = false;
    bool mayPickServers = false;
    bool home = false;
    bool excluded = false;
    // Has an expand button: servers may be picked and there is more than one.
    bool expandable = false;

    bool highlighted() const { return selected || selectedServer.has_value(); }
    bool dimmed() const { return excluded && !highlighted(); }
    bool showsServers() const { return expanded && expandable; }
    bool operator==(const CountryCardState &) const = default;
};

// The rules of the location list, without widgets.
class LocationListRules final
{
public:
    enum class Tone
    {
        good,
        middling,
        poor
    };

    // Best score first; equal scores keep the order served.
    static QList<LocationCountry> displayOrder(QList<LocationCountry> countries);
    // Whether two lists hold the same countries, cities and servers, in the same order.
    static bool sameList(const QList<LocationCountry> &a, const QList<LocationCountry> &b);
    // Single servers may be picked on the "pro" and "dedicated" plans; no record counts as free.
    static bool mayPickServers(const std::optional<MeResponse> &me);
    // Auto is the selection only when nothing is pinned either.
    static bool autoSelected(const LocationSelection &selection,
                             const std::optional<QString> &pinnedServer);
    static int serverCount(const LocationCountry &country);
    static CountryCardState countryCard(const LocationCountry &country,
                                        const LocationSelection &selection,
                                        const QSet<QString> &expanded, bool mayPickServers,
                                        const AutoRoutingPref &filter);
    // The row title: the host name, else the host without its port.
    static QString serverTitle(const LocationServer &server);
    // What a pick of the server is called in its message: the host name, else the whole host.
    static QString serverPickLabel(const LocationServer &server);
    // The city, and the server's jurisdiction when it is not the country's own.
    static QString serverSubtitle(const QString &city, const LocationServer &server,
                                  const QString &countryCode, const QString &lawWord);
    // Every server with a host, in the order served.
    static QList<LocationServer> probeTargets(const QList<LocationCountry> &countries);
    // The name a connection test presents: the cover name, else the host name, else "".
    static QString testServerName(const LocationServer &server);
    // A finished probe found no latency for any server of the list.
    static bool nothingResponds(const QList<LocationCountry> &countries, bool probeDone,
                                bool probing,
                                const std::function<bool(const QString &id)> &hasLatency);
    // Green below 200 ms, amber from there.
    static Tone pingTone(qint64 ms);
    // Red below 50, amber below 70, green otherwise.
    static Tone scoreTone(qint64 score);
};
