/*
 * Signs and verifies messages with Ed25519 keys given as PEM text. Both directions parse the key
 * first, through one helper that rejects other key types, then run OpenSSL's one-shot operation on
 * the whole message. Smart pointers own the OpenSSL objects, so they are released on the throwing
 * paths too.
 */
#include "engine/crypto/signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "engine/core/errors.h"

namespace Engine::Crypto {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The memory BIO reads the caller's text in place without copying it, so pem must stay valid until
// parsing ends. A parse failure and a valid key of another algorithm, such as RSA, end in the same
// ArgumentError.
KeyPtr ReadKey(std::string_view pem, bool isPrivate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    EVP_PKEY* key = bio ? (isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                                     : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr))
                        : nullptr;
    KeyPtr owned(key, &EVP_PKEY_free);
    if (!owned || EVP_PKEY_get_id(owned.get()) != EVP_PKEY_ED25519)
        throw ArgumentError(isPrivate ? "not an Ed25519 private key" : "not an Ed25519 public key");
    return owned;
}

}  // namespace

std::vector<std::uint8_t> SignEd25519(std::string_view privateKeyPem, std::span<const std::uint8_t> message) {
    auto key = ReadKey(privateKeyPem, true);
    CtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::vector<std::uint8_t> signature(64);
    std::size_t length = signature.size();
    // The digest argument is null because Ed25519 does its own hashing; naming a digest here makes
    // the initialization fail.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1)
        throw InvalidOperationError("Ed25519 signing failed");
    signature.resize(length);
    return signature;
}

bool VerifyEd25519(std::string_view publicKeyPem, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature) {
    // Parsed before the signature's length is looked at, so an unusable key throws even when the
    // signature is malformed as well.
    auto key = ReadKey(publicKeyPem, false);
    if (signature.size() != 64) return false;
    CtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Compared with 1 because OpenSSL reports a mismatch as 0 and other errors possibly as
    // negative values, which would count as true.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace Engine::Crypto
