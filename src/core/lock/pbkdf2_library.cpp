/*
 * Resolves two functions from a module at first use and wraps them for byte arrays. Both wrappers
 * go through exports(), which keeps the function pointers for later calls and throws when either
 * is absent.
 */
#include "lock/pbkdf2_library.h"

#include "platform/loadable_module.h"

#include <stdexcept>

namespace {

struct Exports
{
    // decltype takes only the signature from the header, so naming the function here does not make
    // the client link against it.
    decltype(&tavrinPbkdf2HmacSha256) derive = nullptr;
    decltype(&tavrinConstantTimeEqual) equal = nullptr;
    QString error;
};

const Exports &exports()
{
    // Loaded once, by whichever thread hashes first.
    static const Exports loaded = [] {
        Exports result;
        const QString module = QStringLiteral("tavrin_pbkdf2");
        result.derive = reinterpret_cast<decltype(&tavrinPbkdf2HmacSha256)>(
            LoadableModule::resolve(module, "tavrinPbkdf2HmacSha256", &result.error));
        result.equal = reinterpret_cast<decltype(&tavrinConstantTimeEqual)>(
            LoadableModule::resolve(module, "tavrinConstantTimeEqual", &result.error));
        return result;
    }();
    // Tested outside the initializer, so a failed load is remembered and not retried: later calls
    // throw again with the same error.
    if (!loaded.derive || !loaded.equal)
        throw std::runtime_error("the PBKDF2 module did not load: " + loaded.error.toStdString());
    return loaded;
}

} // namespace

QByteArray Pbkdf2Library::derive(const QByteArray &secret, const QByteArray &salt, int iterations,
                                 int keySize)
{
    const Exports &module = exports();
    // Needs no initial value: the derivation fills it or the function throws.
    QByteArray key(keySize, Qt::Uninitialized);
    if (!module.derive(secret.constData(), int(secret.size()),
                       reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                       iterations, reinterpret_cast<unsigned char *>(key.data()), keySize))
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

bool Pbkdf2Library::equal(const QByteArray &a, const QByteArray &b)
{
    const Exports &module = exports();
    // The size test must come first, because the module reads a.size() bytes from both arrays.
    return a.size() == b.size() && module.equal(a.constData(), b.constData(), a.size());
}
