#pragma once

#include <QByteArray>
#include <QString>

// The PBKDF2 module's two exports (lock/pbkdf2): a PBKDF2-HMAC-SHA256 key of `secret`, true when
// it was derived; and a comparison of two equally long byte runs that takes the same time
// wherever they differ.
extern "C" bool tavrinPbkdf2HmacSha256(const char *secret, int secretSize,
                                       const unsigned char *salt, int saltSize, int iterations,
                                       unsigned char *key, int keySize);
extern "C" bool tavrinConstantTimeEqual(const void *a, const void *b, qsizetype size);

// Loads the PBKDF2 module from the executable's folder the first time a PIN is hashed or
// compared, so that the crypto library stays out of the client's start-up.
class Pbkdf2Library final
{
public:
    Pbkdf2Library() = delete;

    // The key of `secret` under `salt`; throws std::runtime_error when the module is missing or
    // the derivation fails. Safe on any thread.
    static QByteArray derive(const QByteArray &secret, const QByteArray &salt, int iterations,
                             int keySize);
    // Whether `a` and `b` hold the same bytes, in a time that does not tell where they differ;
    // throws std::runtime_error when the module is missing.
    static bool equal(const QByteArray &a, const QByteArray &b);
};
