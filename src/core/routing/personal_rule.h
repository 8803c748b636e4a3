#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One personal routing rule: a domain (with its subdomains), an address or a CIDR range, its
// verdict ("tunnel", "bypass" or "block"), its type and the user list it belongs to ("" is the
// default list). An edit replaces the whole record.
struct PersonalRule
{
    QString domain;
    QString action;
    QString type;
    QString list;

    bool isCIDR() const { return type == u"ip_cidr"; }
    // A bare address gets its host prefix length; everything else is sent as stored.
    QString wireValue() const;
    // "custom" for the default list, "custom:<name>" for a user list.
    QString wireCategoryValue() const;

    // The device form: one compact JSON object text.
    QString toJson() const;
    // Nothing for a text that is not an object or holds a value that is not a text.
    static std::optional<PersonalRule> fromJson(const QString &text);

    // One overlay item as the control plane and the core read it.
    nlohmann::ordered_json toWire() const;

    bool operator==(const PersonalRule &) const = default;
};

// "ip_cidr" for a dotted address or anything with a colon (before any "/"), else
// "domain_suffix".
QString inferType(const QString &value);

// The user list named by an overlay category: the rest of "custom:<name>", else the default "".
QString listFromCategory(const std::optional<QString> &category);

// The overlay of the rules, in rule order.
nlohmann::ordered_json overlayOf(const QList<PersonalRule> &rules);

// Reads an overlay back. Elements that are not objects, or whose value is blank, are skipped.
QList<PersonalRule> parseOverlay(const nlohmann::ordered_json &overlay);
