/*
 * Decides which countries an automatic exit may use, and converts that filter to and from JSON.
 * The constructor keeps case and spacing as given, whereas fromJson() trims and lower-cases what
 * it reads. Both fromJson() and copyWith() end in that constructor, so exact repeats are dropped
 * on these paths too. autoExitCountryAllowed() applies the filter and ignores case when it
 * compares.
 */
#include "routing/auto_routing_pref.h"

#include "util/record_fields.h"

#include <algorithm>

namespace {
constexpr const char *record = "AutoRoutingPref";

QStringList withoutRepeats(const QStringList &list)
{
    QStringList out;
    for (const QString &item : list) {
        // The comparison is exact: "de", "DE", "de" becomes "de", "DE".
        if (!out.contains(item))
            out.append(item);
    }
    return out;
}
} // namespace

QString autoExitFilterModeName(AutoExitFilterMode mode)
{
    switch (mode) {
    case AutoExitFilterMode::allowlist:
        return QStringLiteral("allowlist");
    case AutoExitFilterMode::blocklist:
        return QStringLiteral("blocklist");
    case AutoExitFilterMode::any:
        break;
    }
    return QStringLiteral("any");
}

AutoRoutingPref::AutoRoutingPref(AutoExitFilterMode mode, QStringList countries,
                                 std::optional<QString> overrideHomeCountry)
    : m_mode(mode)
    , m_countries(withoutRepeats(countries))
    , m_overrideHomeCountry(std::move(overrideHomeCountry))
{
}

const AutoRoutingPref &AutoRoutingPref::defaultFilter()
{
    static const AutoRoutingPref none;
    return none;
}

std::optional<QString> AutoRoutingPref::homeCountry() const
{
    if (!m_overrideHomeCountry)
        return std::nullopt;
    const QString home = m_overrideHomeCountry->trimmed().toLower();
    if (home.isEmpty())
        return std::nullopt;
    return home;
}

bool AutoRoutingPref::isDefault() const
{
    // A list kept under mode any has no effect there, yet it makes the filter count as changed, so
    // it is not mistaken for the default.
    return m_mode == AutoExitFilterMode::any && m_countries.isEmpty() &&
           (!m_overrideHomeCountry || m_overrideHomeCountry->isEmpty());
}

nlohmann::ordered_json AutoRoutingPref::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["mode"] = autoExitFilterModeName(m_mode).toStdString();
    if (!m_countries.isEmpty()) {
        QStringList lower;
        for (const QString &code : m_countries)
            lower.append(code.toLower());
        // std::unique removes only neighbouring repeats, so the sort must come first. Lower-casing
        // can create repeats that the constructor let through: "DE", "de", "at" is written as
        // "at", "de".
        std::sort(lower.begin(), lower.end());
        lower.erase(std::unique(lower.begin(), lower.end()), lower.end());
        out["countries"] = RecordFields::toJsonArray(lower);
    }
    if (const auto home = homeCountry())
        out["home"] = home->toStdString();
    return out;
}

AutoRoutingPref AutoRoutingPref::fromJson(const nlohmann::ordered_json &object)
{
    RecordFields::requireObject(object, record);
    AutoExitFilterMode mode = AutoExitFilterMode::any;
    if (const auto name = RecordFields::text(object, record, "mode")) {
        // Only the two list modes are compared; "any", an unknown name and a missing field all
        // leave the mode at any.
        for (AutoExitFilterMode m :
             {AutoExitFilterMode::allowlist, AutoExitFilterMode::blocklist}) {
            if (*name == autoExitFilterModeName(m))
                mode = m;
        }
    }
    QStringList countries;
    const auto list = object.find("countries");
    // Bad list content is skipped rather than raised: anything but an array counts as no list,
    // items that are not strings are passed over, " DE " becomes "de" and a blank item is dropped.
    if (list != object.end() && list->is_array()) {
        for (const auto &item : *list) {
            if (!item.is_string())
                continue;
            const QString code = RecordFields::fromJsonText(item).trimmed().toLower();
            if (!code.isEmpty())
                countries.append(code);
        }
    }
    std::optional<QString> home = RecordFields::text(object, record, "home");
    if (home) {
        *home = home->trimmed().toLower();
        if (home->isEmpty())
            home.reset();
    }
    return AutoRoutingPref(mode, countries, home);
}

AutoRoutingPref AutoRoutingPref::copyWith(const Changes &changes) const
{
    // An empty optional in Changes means "keep", so it cannot also mean "remove"; clearHomeCountry
    // does that. It is applied last and wins over a home country given in the same change.
    std::optional<QString> home =
        changes.overrideHomeCountry ? changes.overrideHomeCountry : m_overrideHomeCountry;
    if (changes.clearHomeCountry)
        home.reset();
    return AutoRoutingPref(changes.mode.value_or(m_mode), changes.countries.value_or(m_countries),
                           home);
}

bool AutoRoutingPref::operator==(const AutoRoutingPref &other) const
{
    // Order and case count here: "de", "at" differs from "at", "de", although toJson() writes both
    // alike.
    return m_mode == other.m_mode && m_countries == other.m_countries &&
           m_overrideHomeCountry == other.m_overrideHomeCountry;
}

bool autoExitCountryAllowed(const QString &code, const AutoRoutingPref &pref)
{
    const QString c = code.trimmed().toLower();
    if (c.isEmpty())
        return false;
    // Tested before the mode, so even an allowlist that names the home country does not let it
    // through. Without a home country the comparison is false and the mode decides.
    if (pref.homeCountry() == c)
        return false;
    const auto listed = [&] {
        return std::any_of(pref.countries().cbegin(), pref.countries().cend(),
                           [&](const QString &member) { return member.toLower() == c; });
    };
    switch (pref.mode()) {
    case AutoExitFilterMode::any:
        return true;
    case AutoExitFilterMode::allowlist:
        // An empty allowlist restricts nothing, so choosing the mode before adding countries does
        // not block every exit.
        return pref.countries().isEmpty() || listed();
    case AutoExitFilterMode::blocklist:
        return !listed();
    }
    return true;
}
