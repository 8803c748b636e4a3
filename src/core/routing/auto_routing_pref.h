#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// Which countries the automatic exit choice may use. Its JSON form is the value's name.
enum class AutoExitFilterMode
{
    any,
    allowlist,
    blocklist,
};

QString autoExitFilterModeName(AutoExitFilterMode mode);

// The exit-country filter of the automatic choice, plus a home country it must never exit
// through. While the mode is `any` the list is kept but ignored, so a list mode can restore it.
class AutoRoutingPref final
{
public:
    struct Changes
    {
        std::optional<AutoExitFilterMode> mode = {};
        std::optional<QStringList> countries = {};
        std::optional<QString> overrideHomeCountry = {};
        bool clearHomeCountry = false;
    };

    AutoRoutingPref() = default;
    // Exact repeats in `countries` collapse, first occurrence first; values are kept verbatim.
    AutoRoutingPref(AutoExitFilterMode mode, QStringList countries,
                    std::optional<QString> overrideHomeCountry);

    static const AutoRoutingPref &defaultFilter();

    AutoExitFilterMode mode() const { return m_mode; }
    // Insertion-ordered, without repeats.
    const QStringList &countries() const { return m_countries; }
    const std::optional<QString> &overrideHomeCountry() const { return m_overrideHomeCountry; }

    // The home country trimmed and lower-cased; absent when blank.
    std::optional<QString> homeCountry() const;
    bool isDefault() const;

    nlohmann::ordered_json toJson() const;
    // Raises RecordFormatError on a "mode" or "home" that is not a string.
    static AutoRoutingPref fromJson(const nlohmann::ordered_json &object);
    AutoRoutingPref copyWith(const Changes &changes) const;

    bool operator==(const AutoRoutingPref &other) const;

private:
    AutoExitFilterMode m_mode = AutoExitFilterMode::any;
    QStringList m_countries;
    std::optional<QString> m_overrideHomeCountry;
};

// Whether the filter lets the automatic choice exit through the country `code`.
bool autoExitCountryAllowed(const QString &code, const AutoRoutingPref &pref);
