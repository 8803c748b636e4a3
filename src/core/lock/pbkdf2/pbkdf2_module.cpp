// The PIN's key derivation through OpenSSL, as a module the client loads the first time a PIN is
// hashed (lock/pbkdf2_library.h): the crypto library stays out of its start-up.
#include "lock/pbkdf2_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {
// Hashing runs on pooled worker threads. OpenSSL keeps state per thread and frees it both when
// the thread ends and in its exit handler, so a pool thread still alive at exit is freed twice;
// dropping the state after each use leaves nothing for either.
struct OpenSslThreadStateRelease
{
    OpenSslThreadStateRelease() = default;
    ~OpenSslThreadStateRelease() { OPENSSL_thread_stop(); }
    OpenSslThreadStateRelease(const OpenSslThreadStateRelease &) = delete;
    OpenSslThreadStateRelease &operator=(const OpenSslThreadStateRelease &) = delete;
};
} // namespace

extern "C" Q_DECL_EXPORT bool tavrinPbkdf2HmacSha256(const char *secret, int secretSize,
                                                     const unsigned char *salt, int saltSize,
                                                     int iterations, unsigned char *key,
                                                     int keySize)
{
    const OpenSslThreadStateRelease release;
    return PKCS5_PBKDF2_HMAC(secret, secretSize, salt, saltSize, iterations, EVP_sha256(), keySize,
                             key) == 1;
}

extern "C" Q_DECL_EXPORT bool tavrinConstantTimeEqual(const void *a, const void *b, qsizetype size)
{
    return CRYPTO_memcmp(a, b, size_t(size)) == 0;
}
