/*
 * Turns a PIN into a salted key, writes it as one text of four parts joined by dollar signs, and
 * reads that text back to check an entry. toStored() and parse() are the two directions of the
 * format, and matches() derives again with the stored salt and rounds. The earlier form, a bare
 * SHA-256 in hex with its salt kept elsewhere, has its own functions.
 */
#include "lock/pin_hash.h"

#include "lock/pbkdf2_library.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kTag = QStringLiteral("pbkdf2-sha256");
constexpr int kKeyBytes = 32;

// The salt goes in as the characters of its text, not as the bytes they encode; decoding it first
// would change the key and stored PINs would stop matching.
QByteArray pbkdf2(const QString &pin, const QString &salt, int iterations)
{
    return Pbkdf2Library::derive(pin.toUtf8(), salt.toLatin1(), iterations, kKeyBytes);
}

bool isLowerHex(const QString &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The padding sign is allowed because newSalt() keeps it: 16 bytes become 24 characters, the last
// two of them padding. The dollar sign is not, so a salt cannot break the split in parse().
bool isBase64Url(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
              c == u'-' || c == u'_' || c == u'='))
            return false;
    }
    return true;
}
} // namespace

PinHash::PinHash(QString salt, int iterations, QByteArray key)
    : m_salt(std::move(salt))
    , m_iterations(iterations)
    , m_key(std::move(key))
{
}

PinHash PinHash::derive(const QString &pin, int iterations)
{
    return derive(pin, newSalt(), iterations);
}

PinHash PinHash::derive(const QString &pin, const QString &salt, int iterations)
{
    return PinHash(salt, iterations, pbkdf2(pin, salt, iterations));
}

std::optional<PinHash> PinHash::parse(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kTag)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The digits are checked beforehand because fromHex() skips invalid characters and would give
    // a shorter key; 32 key bytes need exactly 64 digits.
    if (!ok || iterations < 1 || iterations > maxIterations || !isBase64Url(parts[2]) ||
        !isLowerHex(parts[3], kKeyBytes * 2))
        return std::nullopt;
    return PinHash(parts[2], iterations, QByteArray::fromHex(parts[3].toLatin1()));
}

QString PinHash::toStored() const
{
    return kTag + u'$' + QString::number(m_iterations) + u'$' + m_salt + u'$' +
           QString::fromLatin1(m_key.toHex());
}

bool PinHash::matches(const QString &pin) const
{
    return Pbkdf2Library::equal(pbkdf2(pin, m_salt, m_iterations), m_key);
}

QString PinHash::newSalt()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// The colon is part of the hashed text: salt ab and PIN 1234 hash as ab:1234.
QString PinHash::legacyHash(const QString &salt, const QString &pin)
{
    const QByteArray input = (salt + u':' + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

bool PinHash::isLegacyHash(const QString &stored)
{
    return isLowerHex(stored, 64);
}

// The form is tested first, so a stored text of another length or with capital hex digits is
// refused before anything is hashed.
bool PinHash::legacyMatches(const QString &stored, const QString &salt, const QString &pin)
{
    return isLegacyHash(stored) &&
           Pbkdf2Library::equal(legacyHash(salt, pin).toLatin1(), stored.toLatin1());
}
