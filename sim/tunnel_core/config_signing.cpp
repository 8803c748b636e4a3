/*
 * Signs JSON documents with Ed25519 through OpenSSL and checks such signatures. Signing and
 * checking both build their message with canonicalConfigJson, so they work on the same bytes
 * whatever the member order; a change to that form invalidates existing signatures. Seeds, public
 * keys and signatures travel as base64url text and are decoded and measured before OpenSSL sees
 * them. Failures are reported differently: signConfig throws, verifyConfig returns a reason, and
 * publicKeyForSeed returns std::nullopt.
 */
#include "config_signing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace ConfigSigning {
namespace {

// A character's position is its 6-bit value. Encoding indexes this string and decoding searches
// it, so the order is part of the format.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Ed25519 fixes these sizes: the private seed and the public key are both 32 raw bytes, a
// signature is 64.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

// With these deleters the OpenSSL objects are freed on every early return and on a throw.
struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Checks run on the caller's worker threads. OpenSSL frees its per-thread state both when a
// thread ends and in its exit handler, so a worker still alive at exit would be freed twice;
// dropping the state after each check leaves nothing for either.
struct ThreadStateRelease
{
    ThreadStateRelease() = default;
    ThreadStateRelease(const ThreadStateRelease &) = delete;
    ThreadStateRelease &operator=(const ThreadStateRelease &) = delete;
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
};

// Gives -1 for characters outside the alphabet, among them '=', '+' and '/', so padded or plain
// base64 text is refused.
int alphabetIndex(char c)
{
    const auto pos = kAlphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Bad base64url, a wrong length and a refusal by OpenSSL all end in a null key, so callers have
// one condition to test.
Pkey privateKeyFromSeed(const std::string &seedBase64Url)
{
    const auto seed = base64UrlDecode(seedBase64Url);
    if (!seed || seed->size() != kKeySize)
        return nullptr;
    return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                             reinterpret_cast<const unsigned char *>(seed->data()),
                                             seed->size()));
}

} // namespace

std::string base64UrlEncode(std::string_view bytes)
{
    std::string out;
    // Rounds up to the exact unpadded length: 32 bytes give 130 / 3 = 43 characters, 64 bytes give
    // 258 / 3 = 86.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte such as 0xFF would otherwise widen to -1
        // and overwrite its neighbours' bits. "Man" is 0x4D616E, which splits into 19, 22, 5, 46
        // and gives "TWFu".
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const auto rest = bytes.size() - i;
    // One byte fills two characters, the last four bits being zero: "M" (77) gives 19 and 16, so
    // "TQ". Two bytes fill three characters with two zero bits.
    if (rest == 1) {
        const auto n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
    } else if (rest == 2) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    // A single character left after groups of four carries 6 bits, too few for a byte, so no
    // encoder output has this length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned int buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = alphabetIndex(c);
        if (v < 0)
            return std::nullopt;
        // Older bits drop off the top of the unsigned buffer, which is harmless as at most the
        // lowest 12 are still needed. For "TQ" it holds 19 * 64 + 16 = 1232 with 12 bits; 1232 >>
        // 4 is 77, "M", and four zero bits remain.
        buffer = (buffer << 6) | static_cast<unsigned int>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Leftover bits must be zero, so every text has exactly one decoding.
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::string canonicalConfigJson(const nlohmann::json &doc)
{
    // nlohmann::json keeps object members in a sorted map, so dump() sorts keys at every level.
    nlohmann::json copy = doc;
    // Erasing by key throws on anything but an object, hence the test. Only the top-level member
    // goes; a nested "signature" stays part of the signed text.
    if (copy.is_object())
        copy.erase("signature");
    return copy.dump();
}

std::string signConfig(const std::string &docJsonWithoutSignature, const std::string &seedBase64Url)
{
    auto doc = nlohmann::ordered_json::parse(docJsonWithoutSignature, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw std::invalid_argument("document is not a JSON object");
    const auto key = privateKeyFromSeed(seedBase64Url);
    if (!key)
        throw std::invalid_argument("malformed signing seed");
    // Without this, a signature already present would be overwritten at its old place and not move
    // to the end.
    doc.erase("signature");
    // The detour through text turns the order-keeping document into the sorting type that the
    // canonical form relies on.
    const auto message = canonicalConfigJson(nlohmann::json::parse(doc.dump()));

    std::array<unsigned char, kSignatureSize> signature{};
    std::size_t length = signature.size();
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing, and the message must be
    // passed in one call. `length` goes in as the buffer's capacity and comes out as the size
    // written.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length,
                       reinterpret_cast<const unsigned char *>(message.data()),
                       message.size()) != 1)
        throw std::runtime_error("signing failed");
    doc["signature"] =
        base64UrlEncode(std::string_view(reinterpret_cast<const char *>(signature.data()), length));
    return doc.dump();
}

std::string verifyConfig(std::string_view configJson, std::string_view publicKeyBase64Url)
{
    const ThreadStateRelease release; // declared first: it runs after the keys are freed
    const auto doc = nlohmann::json::parse(configJson, nullptr, false);
    if (doc.is_discarded())
        return "invalid json";
    if (!doc.is_object())
        return "config is not an object";
    const auto it = doc.find("signature");
    if (it == doc.end() || it->is_null())
        return "missing signature";
    if (!it->is_string())
        return "malformed signature";
    const auto signature = base64UrlDecode(it->get<std::string>());
    if (!signature || signature->size() != kSignatureSize)
        return "malformed signature";
    // The key is looked at after the signature, so with both malformed the signature is what gets
    // reported.
    const auto publicKey = base64UrlDecode(publicKeyBase64Url);
    if (!publicKey || publicKey->size() != kKeySize)
        return "no valid verify key";
    const Pkey key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey->data()),
        publicKey->size()));
    if (!key)
        return "no valid verify key";

    const auto message = canonicalConfigJson(doc);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return "signature check failed";
    const int ok = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char *>(signature->data()), signature->size(),
        reinterpret_cast<const unsigned char *>(message.data()), message.size());
    // Only 1 means a match. A mismatch gives 0 and other errors may be negative, so a plain truth
    // test would accept some failures.
    return ok == 1 ? std::string() : std::string("bad signature");
}

std::optional<std::string> publicKeyForSeed(const std::string &seedBase64Url)
{
    const auto key = privateKeyFromSeed(seedBase64Url);
    if (!key)
        return std::nullopt;
    std::array<unsigned char, kKeySize> raw{};
    std::size_t length = raw.size();
    // As in signing, `length` is the capacity on entry and the number of bytes written on return.
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length) != 1)
        return std::nullopt;
    return base64UrlEncode(std::string_view(reinterpret_cast<const char *>(raw.data()), length));
}

} // namespace ConfigSigning
