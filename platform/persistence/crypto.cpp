#include "platform/persistence/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace engine {

Bytes Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                     std::size_t keyLength) {
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    if (password.size() > INT_MAX || salt.size() > INT_MAX || keyLength > INT_MAX)
        throw CryptoError("PBKDF2 input too long");
    Bytes key(keyLength);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(),
                          static_cast<int>(keyLength), key.data()) != 1) {
        throw CryptoError("PBKDF2 key derivation failed");
    }
    return key;
}

Bytes HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    Bytes mac(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
              mac.data(), &length)) {
        throw CryptoError("HMAC-SHA256 failed");
    }
    mac.resize(length);
    return mac;
}

Bytes SecureRandomBytes(std::size_t count) {
    Bytes bytes(count);
    if (count > INT_MAX || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw CryptoError("the secure random generator failed");
    return bytes;
}

void WipeBytes(Bytes& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

namespace {

constexpr std::size_t kBlock = 16;

EVP_CIPHER_CTX* NewContext(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                           bool encrypt) {
    if (key.size() != 32) throw CryptoError("AES-256 needs a 32-byte key");
    if (iv.size() != kBlock) throw CryptoError("AES-CBC needs a 16-byte initialisation vector");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) throw CryptoError("cannot create a cipher context");
    if (EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        throw CryptoError("cannot set up AES-256-CBC");
    }
    EVP_CIPHER_CTX_set_padding(ctx, 1);
    return ctx;
}

void CipherUpdate(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> in, Bytes& out) {
    // Feeds at most INT_MAX - block bytes per call: the EVP interface counts in int.
    constexpr std::size_t kChunk = 1u << 20;
    while (!in.empty()) {
        const std::size_t n = std::min(in.size(), kChunk);
        const std::size_t at = out.size();
        out.resize(at + n + kBlock);
        int written = 0;
        if (EVP_CipherUpdate(ctx, out.data() + at, &written, in.data(), static_cast<int>(n)) != 1) {
            out.resize(at);
            throw CryptoError("AES-256-CBC failed");
        }
        out.resize(at + static_cast<std::size_t>(written));
        in = in.subspan(n);
    }
}

void CipherFinal(EVP_CIPHER_CTX* ctx, Bytes& out, const char* failure) {
    const std::size_t at = out.size();
    out.resize(at + kBlock);
    int written = 0;
    if (EVP_CipherFinal_ex(ctx, out.data() + at, &written) != 1) {
        out.resize(at);
        throw CryptoError(failure);
    }
    out.resize(at + static_cast<std::size_t>(written));
}

}  // namespace

struct Aes256CbcCipher::Impl {
    EVP_CIPHER_CTX* ctx;
    bool encrypt;
};

Aes256CbcCipher::Aes256CbcCipher(std::span<const std::uint8_t> key,
                                 std::span<const std::uint8_t> iv, bool encrypt)
    : m_Impl(new Impl{NewContext(key, iv, encrypt), encrypt}) {}

Aes256CbcCipher::~Aes256CbcCipher() {
    EVP_CIPHER_CTX_free(m_Impl->ctx);
}

void Aes256CbcCipher::Update(std::span<const std::uint8_t> in, Bytes& out) {
    CipherUpdate(m_Impl->ctx, in, out);
}

void Aes256CbcCipher::Final(Bytes& out) {
    CipherFinal(m_Impl->ctx, out,
                m_Impl->encrypt ? "AES-256-CBC failed"
                                : "the cipher text does not decrypt (bad padding)");
}

}  // namespace engine
