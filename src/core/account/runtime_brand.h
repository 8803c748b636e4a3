#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// "#rrggbb" (opaque) or "aarrggbb", one leading '#' optional; anything else gives nothing.
std::optional<quint32> parseHexColor(const QString &text);

// The tenant's brand: name, accent colour, logo, support address and legal pages.
class RuntimeBrand final
{
public:
    static constexpr quint32 builtInAccent = 0xFF00E676;

    QString name = QStringLiteral("Tavrin");
    quint32 accent = builtInAccent;
    QString logoUrl;
    QString supportEmail = builtInSupportEmail();
    QString termsUrl;
    QString privacyUrl;
    QString noLogsUrl;
    QString refundUrl;
    QString abuseUrl;
    QString aupUrl;
    QStringList legalText;
    QString domain;
    QString resellerCode;

    bool isPartner() const { return !resellerCode.isEmpty(); }

    static QString builtInSupportEmail();

    // The answer of the branding endpoint; a member of the wrong type raises RecordFormatError.
    static RuntimeBrand fromJson(const nlohmann::ordered_json &answer);
    // The cache form written by toJson(); lenient, as the cache is our own.
    static RuntimeBrand fromCache(const nlohmann::ordered_json &object);
    nlohmann::ordered_json toJson() const;

    QString legalUrl(const QString &kind, const QString &fallbackBase,
                     const QString &language) const;

    size_t hashCode() const;
};

bool operator==(const RuntimeBrand &a, const RuntimeBrand &b);
