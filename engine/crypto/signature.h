#pragma once
// Ed25519 detached signatures (64 raw bytes) through OpenSSL. Keys are PEM text: a PKCS#8
// private key ("openssl genpkey -algorithm ed25519") and its SubjectPublicKeyInfo public key
// ("openssl pkey -pubout").
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Crypto {

// Throws ArgumentError for a key that is not an Ed25519 private key.
std::vector<std::uint8_t> SignEd25519(std::string_view privateKeyPem, std::span<const std::uint8_t> message);

// False for a wrong or malformed signature; throws ArgumentError for a key that is not an
// Ed25519 public key, so a bad setting is not mistaken for a bad file.
bool VerifyEd25519(std::string_view publicKeyPem, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature);

}  // namespace Engine::Crypto
