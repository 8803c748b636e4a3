/*
 * Builds a brand from one of two JSON forms, writes the cache form back and resolves the addresses
 * of legal pages. The server's answer is nested under "brand" and "tenant" and its text members
 * are type-checked; the cache form is flat, and a text or colour member of the wrong type there
 * falls back to a default instead. Both readers start from a default-constructed brand and
 * overwrite it, so the built-in name, accent and support address survive when the input supplies
 * none. The keys toJson() writes must match those fromCache() looks up, since a renamed text key
 * falls back without an error.
 */
#include "account/runtime_brand.h"

#include "tavrin_build_settings.h"
#include "util/record_fields.h"
#include "util/record_format_error.h"

#include <QHash>

namespace {
using Json = nlohmann::ordered_json;
constexpr const char *kRecord = "RuntimeBrand";

// A missing member and a blank one both come out as an empty string, which lets fromJson() decide
// on a default with a single isEmpty() test.
QString trimmedText(const Json &object, const char *key)
{
    return RecordFields::text(object, kRecord, key).value_or(QString()).trimmed();
}

// Object or null; null and absence both read as an empty object.
Json section(const Json &answer, const char *key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return Json::object();
    if (!it->is_object())
        throw RecordFormatError(QStringLiteral("%1: \"%2\" must be an object")
                                    .arg(QString::fromUtf8(kRecord), QString::fromUtf8(key)));
    return *it;
}

// String elements in order, untrimmed; anything else in the list is skipped.
QStringList stringElements(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_array())
        throw RecordFormatError(QStringLiteral("%1: \"%2\" must be a list")
                                    .arg(QString::fromUtf8(kRecord), QString::fromUtf8(key)));
    QStringList list;
    for (const auto &element : *it) {
        if (element.is_string())
            list.append(RecordFields::fromJsonText(element));
    }
    return list;
}

// A missing member or one of another type gives `whenNull` instead of an error. Text is returned
// untrimmed, and an empty string that is present stays empty rather than turning into `whenNull`.
QString cacheText(const Json &object, const char *key, const QString &whenNull = {})
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return whenNull;
    return RecordFields::fromJsonText(*it);
}

// Used by both hashCode() and operator==, so the list enters each in the same form. Order counts:
// "terms,privacy" and "privacy,terms" are different brands.
QString joinedLegalText(const RuntimeBrand &brand)
{
    return brand.legalText.join(QLatin1Char(','));
}
} // namespace

std::optional<quint32> parseHexColor(const QString &text)
{
    QString digits = text.trimmed();
    // Worked through: "#00E676" loses its '#', has six digits, gains the opaque alpha "ff" and
    // becomes 0xFF00E676. "#80ff0000" already has eight digits and keeps its alpha of 80, while
    // the short form "#fff" fails the size test.
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("ff"));
    if (digits.size() != 8)
        return std::nullopt;
    // toUInt() skips leading whitespace, so the size test alone is not enough: "# 1234567" leaves
    // eight characters, one of them a space. Checking each character first refuses it.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool hex =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return std::nullopt;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return static_cast<quint32>(value);
}

QString RuntimeBrand::builtInSupportEmail()
{
    return QString::fromUtf8(BuildSettings::supportEmail);
}

RuntimeBrand RuntimeBrand::fromJson(const Json &answer)
{
    RecordFields::requireObject(answer, kRecord);
    // Either section may be missing; its members then read as empty and the defaults stay in
    // place.
    const Json brandPart = section(answer, "brand");
    const Json tenant = section(answer, "tenant");

    RuntimeBrand brand;
    const QString name = trimmedText(brandPart, "app_name");
    // Blank text must not wipe out the built-in name. The support address below follows the same
    // rule, while the page addresses may end up empty, which legalUrl() takes as not set.
    if (!name.isEmpty())
        brand.name = name;
    // Both colours are read (and type-checked); the primary one wins when usable.
    const QString primary = trimmedText(brandPart, "primary_color");
    const QString accent = trimmedText(brandPart, "accent_color");
    // With primary "red" and accent "#112233" the first parse gives nothing and the brand gets
    // 0xFF112233. When neither parses, builtInAccent stays.
    if (const auto colour = parseHexColor(primary))
        brand.accent = *colour;
    else if (const auto second = parseHexColor(accent))
        brand.accent = *second;
    brand.logoUrl = trimmedText(brandPart, "logo_url");
    const QString support = trimmedText(brandPart, "support_email");
    if (!support.isEmpty())
        brand.supportEmail = support;
    brand.termsUrl = trimmedText(brandPart, "terms_url");
    brand.privacyUrl = trimmedText(brandPart, "privacy_url");
    brand.noLogsUrl = trimmedText(brandPart, "no_logs_url");
    brand.refundUrl = trimmedText(brandPart, "refund_url");
    brand.abuseUrl = trimmedText(brandPart, "abuse_url");
    brand.aupUrl = trimmedText(brandPart, "aup_url");
    brand.legalText = stringElements(brandPart, "legal_text");
    brand.domain = trimmedText(tenant, "domain");
    brand.resellerCode = trimmedText(tenant, "reseller_code");
    return brand;
}

RuntimeBrand RuntimeBrand::fromCache(const Json &object)
{
    RecordFields::requireObject(object, kRecord);
    RuntimeBrand brand;
    brand.name = cacheText(object, "name", brand.name);
    const auto accent = object.find("accent");
    if (accent != object.end() && (accent->is_number_unsigned() || accent->is_number_integer())) {
        const auto value = accent->get<qint64>();
        // The range is checked before narrowing because the cast keeps just the low 32 bits:
        // 0x100000000 would turn into 0, a fully transparent black.
        if (value >= 0 && value <= 0xFFFFFFFFLL)
            brand.accent = static_cast<quint32>(value);
    }
    brand.logoUrl = cacheText(object, "logo_url");
    brand.supportEmail = cacheText(object, "support_email", brand.supportEmail);
    brand.termsUrl = cacheText(object, "terms_url");
    brand.privacyUrl = cacheText(object, "privacy_url");
    brand.noLogsUrl = cacheText(object, "no_logs_url");
    brand.refundUrl = cacheText(object, "refund_url");
    brand.abuseUrl = cacheText(object, "abuse_url");
    brand.aupUrl = cacheText(object, "aup_url");
    brand.legalText = stringElements(object, "legal_text");
    brand.domain = cacheText(object, "domain");
    brand.resellerCode = cacheText(object, "reseller_code");
    return brand;
}

Json RuntimeBrand::toJson() const
{
    // Starts as an explicit array so that a brand without legal texts is written as [] and not as
    // null, the value of a default-constructed Json.
    Json legal = Json::array();
    for (const QString &kind : legalText)
        legal.push_back(kind.toStdString());
    // The accent is stored as a number, not as hex text, because fromCache() accepts only an
    // integer there.
    return Json{{"name", name.toStdString()},
                {"accent", accent},
                {"logo_url", logoUrl.toStdString()},
                {"support_email", supportEmail.toStdString()},
                {"terms_url", termsUrl.toStdString()},
                {"privacy_url", privacyUrl.toStdString()},
                {"no_logs_url", noLogsUrl.toStdString()},
                {"refund_url", refundUrl.toStdString()},
                {"abuse_url", abuseUrl.toStdString()},
                {"aup_url", aupUrl.toStdString()},
                {"legal_text", legal},
                {"domain", domain.toStdString()},
                {"reseller_code", resellerCode.toStdString()}};
}

// Tries three sources in order: the brand's own address for the kind, a page on the tenant's
// domain, then a page under `fallbackBase`. For kind "no_logs" and language "en" the last two
// share the path "/en/legal/no-logs".
QString RuntimeBrand::legalUrl(const QString &kind, const QString &fallbackBase,
                               const QString &language) const
{
    // Stays null for a kind without a field of its own; such a kind goes straight on to the built
    // path.
    const QString *explicitUrl = nullptr;
    if (kind == u"terms")
        explicitUrl = &termsUrl;
    else if (kind == u"privacy")
        explicitUrl = &privacyUrl;
    else if (kind == u"no_logs")
        explicitUrl = &noLogsUrl;
    else if (kind == u"refund")
        explicitUrl = &refundUrl;
    else if (kind == u"abuse")
        explicitUrl = &abuseUrl;
    else if (kind == u"aup")
        explicitUrl = &aupUrl;
    if (explicitUrl && !explicitUrl->isEmpty())
        return *explicitUrl;

    // Works on a copy because legalText is searched below with the underscore form of the kind,
    // while the path needs hyphens.
    QString page = kind;
    page.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString path = u'/' + language + u"/legal/" + page;
    // The tenant's domain is used only for kinds the brand lists in legalText; other kinds go to
    // the fallback even when a domain is set.
    if (legalText.contains(kind) && !domain.isEmpty())
        return u"https://" + domain + path;
    QString base = fallbackBase;
    // The path starts with '/', so one trailing slash of the base is dropped to avoid a double
    // one.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

// Covers the same fields as operator==. A field hashed here but not compared there would let equal
// brands have different hashes, which breaks lookups in hash containers, so change the two
// together.
size_t RuntimeBrand::hashCode() const
{
    return qHashMulti(0, name, accent, logoUrl, supportEmail, termsUrl, privacyUrl, noLogsUrl,
                      refundUrl, abuseUrl, aupUrl, joinedLegalText(*this), domain, resellerCode);
}

bool operator==(const RuntimeBrand &a, const RuntimeBrand &b)
{
    return a.name == b.name && a.accent == b.accent && a.logoUrl == b.logoUrl &&
           a.supportEmail == b.supportEmail && a.termsUrl == b.termsUrl &&
           a.privacyUrl == b.privacyUrl && a.noLogsUrl == b.noLogsUrl &&
           a.refundUrl == b.refundUrl && a.abuseUrl == b.abuseUrl && a.aupUrl == b.aupUrl &&
           joinedLegalText(a) == joinedLegalText(b) && a.domain == b.domain &&
           a.resellerCode == b.resellerCode;
}
