#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Signing and checking of account configurations. A configuration carries a top-level
// "signature" member: base64url (no padding) of the Ed25519 signature over the canonical form of
// the document without that member. The canonical form sorts keys at every level and has no
// whitespace, so member order and spacing of the transmitted text do not matter.
namespace ConfigSigning {

// The canonical text of `doc`, with any top-level "signature" member left out.
std::string canonicalConfigJson(const nlohmann::json &doc);

// Returns the document (member order kept) with "signature" appended. `seedBase64Url` is the
// 32-byte Ed25519 private seed. Throws std::invalid_argument on a bad document or seed.
std::string signConfig(const std::string &docJsonWithoutSignature,
                       const std::string &seedBase64Url);

// "" when `configJson` carries a valid signature for `publicKeyBase64Url`, else the reason.
std::string verifyConfig(std::string_view configJson, std::string_view publicKeyBase64Url);

// The base64url public key belonging to a base64url seed; std::nullopt for a malformed seed.
std::optional<std::string> publicKeyForSeed(const std::string &seedBase64Url);

std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

} // namespace ConfigSigning
