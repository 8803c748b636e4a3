#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The stored form of the app-lock PIN: a PBKDF2-HMAC-SHA256 key of the PIN with its salt and
// work factor in one text, so that salt and key are always written (and read) together:
// "pbkdf2-sha256$<iterations>$<salt>$<key>", the salt as base64url, the key as lower-case hex.
// Deriving a key is slow on purpose; call derive and matches on a background worker.
class PinHash final
{
public:
    static constexpr int defaultIterations = 600'000;
    // A damaged item must not keep a worker busy for hours.
    static constexpr int maxIterations = 10'000'000;

    // The key of `pin` under a new salt.
    static PinHash derive(const QString &pin, int iterations);
    static PinHash derive(const QString &pin, const QString &salt, int iterations);
    // Nothing for a text that is not this form.
    static std::optional<PinHash> parse(const QString &stored);
    QString toStored() const;

    bool matches(const QString &pin) const;
    int iterations() const { return m_iterations; }
    const QString &salt() const { return m_salt; }

    // 16 random bytes as base64url with padding (24 characters).
    static QString newSalt();
    // The earlier form, only read to take it over: SHA-256 over "<salt>:<pin>" as 64 lower-case
    // hex digits, with the salt in an item of its own.
    static QString legacyHash(const QString &salt, const QString &pin);
    static bool isLegacyHash(const QString &stored);
    static bool legacyMatches(const QString &stored, const QString &salt, const QString &pin);

private:
    PinHash(QString salt, int iterations, QByteArray key);

    QString m_salt;
    int m_iterations = 0;
    QByteArray m_key;
};
