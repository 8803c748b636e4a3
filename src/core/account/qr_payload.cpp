/*
 * Builds the texts shown as QR codes and reads them back from scans. Sign-in requests and referral
 * links are parsed as strict URLs and share one form-query reader, while a hand-off is plain text
 * behind a prefix. The readers return nothing for text they cannot use, so callers need no
 * exception handling for a bad scan.
 */
#include "account/qr_payload.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

// The decoded value of the first `key` in a form-encoded query ("+" is a blank); nothing when
// the key is absent.
std::optional<QString> formQueryValue(const QUrl &url, const QString &key)
{
    if (!url.hasQuery())
        return std::nullopt;
    // Kept encoded while it is split, so "%26" or "%3D" inside a value is not taken for a
    // separator.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(eq < 0 ? pair.size() : eq);
        QString decodedName = name;
        // Plus signs must go before percent-decoding: "a+b%2Bc" becomes "a b+c", whereas the other
        // order would also turn the real plus into a blank.
        decodedName.replace(QLatin1Char('+'), QLatin1Char(' '));
        if (QUrl::fromPercentEncoding(decodedName.toUtf8()) != key)
            continue;
        // A key without "=" counts as present with an empty value, and the first match wins even
        // when a later one has text.
        QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return std::nullopt;
}

std::optional<QUrl> strictUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

QString QrPayload::loginRequest(const QString &nonce)
{
    // Blanks are spared here and become "+" next; a real plus is already "%2B" by then, so "a b+c"
    // gives "a+b%2Bc".
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(nonce, " "));
    encoded.replace(QLatin1Char(' '), QLatin1Char('+'));
    return loginPrefix() + QStringLiteral("?n=") + encoded;
}

QString QrPayload::handoff(const QString &nonce)
{
    return handoffPrefix() + nonce;
}

std::optional<QString> QrPayload::handoffToken(const QString &scanned)
{
    QString rest = scanned;
    // The prefix may stand anywhere and may be missing, so a bare token is accepted too.
    const qsizetype at = rest.indexOf(handoffPrefix());
    if (at >= 0)
        rest.remove(at, handoffPrefix().size());
    rest = rest.trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

std::optional<QString> parseQrLoginNonce(const QString &scanned)
{
    if (!scanned.startsWith(QrPayload::loginPrefix()))
        return std::nullopt;
    const auto url = strictUrl(scanned);
    if (!url)
        return std::nullopt;
    const auto nonce = formQueryValue(*url, QStringLiteral("n"));
    if (!nonce || nonce->isEmpty())
        return std::nullopt;
    return nonce;
}

std::optional<QString> parseReferralCode(const QString &text)
{
    const auto url = strictUrl(text.trimmed());
    if (!url)
        return std::nullopt;
    std::optional<QString> candidate = formQueryValue(*url, QStringLiteral("ref"));
    // An empty "ref" is treated like a missing one, so the path still gets its chance.
    if (!candidate || candidate->isEmpty()) {
        candidate.reset();
        QStringList segments = url->path(QUrl::FullyEncoded).split(QLatin1Char('/'));
        // A leading slash yields an empty first segment: "/r/ab12" splits into "", "r" and "ab12".
        if (!segments.isEmpty() && segments.first().isEmpty())
            segments.removeFirst();
        // Stops one short of the end because a closing "r" has no code after it. Segments are
        // decoded only after the split, so an encoded slash does not cut one in two.
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            if (QUrl::fromPercentEncoding(segments[i].toUtf8()) == u"r") {
                candidate = QUrl::fromPercentEncoding(segments[i + 1].toUtf8());
                break;
            }
        }
    }
    if (!candidate)
        return std::nullopt;
    const QString code = candidate->trimmed().toUpper();
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{4,32}$"));
    if (!pattern.match(code).hasMatch())
        return std::nullopt;
    return code;
}
