#include "platform/persistence/crypto.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace engine {

namespace {

// The crypto library is opened the first time a save is read or written, not at start:
// Debian builds it to bind its thousands of symbols when it is loaded, which was the
// largest single piece of the dynamic loader's work in every start, and a run that never
// touches an encrypted file (a short headless run, a test) never needs it. The headers
// still type every entry point: each pointer is declared from the function it stands for.
#define MERGETD_CRYPTO_ENTRIES(X)                                                              \
    X(PKCS5_PBKDF2_HMAC)                                                                       \
    X(EVP_sha1)                                                                                \
    X(EVP_sha256)                                                                              \
    X(HMAC)                                                                                    \
    X(RAND_bytes)                                                                              \
    X(EVP_CIPHER_CTX_new)                                                                      \
    X(EVP_CIPHER_CTX_free)                                                                     \
    X(EVP_CIPHER_CTX_set_padding)                                                              \
    X(EVP_CipherInit_ex)                                                                       \
    X(EVP_CipherUpdate)                                                                        \
    X(EVP_CipherFinal_ex)                                                                      \
    X(EVP_aes_256_cbc)

#define MERGETD_STRINGIFY2(x) #x
#define MERGETD_STRINGIFY(x) MERGETD_STRINGIFY2(x)
// The run-time name of the library these headers describe.
constexpr const char* kCryptoLibrary = "libcrypto.so." MERGETD_STRINGIFY(OPENSSL_SHLIB_VERSION);

struct CryptoApi {
#define MERGETD_CRYPTO_FIELD(name) decltype(&::name) name = nullptr;
    MERGETD_CRYPTO_ENTRIES(MERGETD_CRYPTO_FIELD)
#undef MERGETD_CRYPTO_FIELD
    std::string failure;  // why the library could not be used; empty when it can
};

CryptoApi LoadCryptoApi() {
    CryptoApi api;
    // Stays loaded to the end: the library keeps exit handlers of its own.
    void* handle = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        api.failure = std::string("cannot load the crypto library ") + kCryptoLibrary + ": " +
                      (why ? why : "unknown reason");
        return api;
    }
#define MERGETD_CRYPTO_LOOKUP(name)                                                            \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                    \
    if (!api.name && api.failure.empty())                                                      \
        api.failure = std::string("the crypto library ") + kCryptoLibrary + " has no " #name;
    MERGETD_CRYPTO_ENTRIES(MERGETD_CRYPTO_LOOKUP)
#undef MERGETD_CRYPTO_LOOKUP
    return api;
}

const CryptoApi& Crypto() {
    static const CryptoApi api = LoadCryptoApi();
    if (!api.failure.empty()) throw CryptoError(api.failure);
    return api;
}

}  // namespace

Bytes Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                     std::size_t keyLength) {
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    if (password.size() > INT_MAX || salt.size() > INT_MAX || keyLength > INT_MAX)
        throw CryptoError("PBKDF2 input too long");
    const CryptoApi& api = Crypto();
    Bytes key(keyLength);
    if (api.PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, api.EVP_sha1(),
                          static_cast<int>(keyLength), key.data()) != 1) {
        throw CryptoError("PBKDF2 key derivation failed");
    }
    return key;
}

Bytes HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    const CryptoApi& api = Crypto();
    Bytes mac(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (!api.HMAC(api.EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
              mac.data(), &length)) {
        throw CryptoError("HMAC-SHA256 failed");
    }
    mac.resize(length);
    return mac;
}

Bytes SecureRandomBytes(std::size_t count) {
    const CryptoApi& api = Crypto();
    Bytes bytes(count);
    if (count > INT_MAX || api.RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw CryptoError("the secure random generator failed");
    return bytes;
}

void WipeBytes(Bytes& bytes) {
    // The C library's own wipe, which the compiler may not drop as a dead store; wiping
    // needs no cipher, so it does not load the crypto library.
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

namespace {

constexpr std::size_t kBlock = 16;

EVP_CIPHER_CTX* NewContext(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                           bool encrypt) {
    if (key.size() != 32) throw CryptoError("AES-256 needs a 32-byte key");
    if (iv.size() != kBlock) throw CryptoError("AES-CBC needs a 16-byte initialisation vector");
    const CryptoApi& api = Crypto();
    EVP_CIPHER_CTX* ctx = api.EVP_CIPHER_CTX_new();
    if (!ctx) throw CryptoError("cannot create a cipher context");
    if (api.EVP_CipherInit_ex(ctx, api.EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1) {
        api.EVP_CIPHER_CTX_free(ctx);
        throw CryptoError("cannot set up AES-256-CBC");
    }
    api.EVP_CIPHER_CTX_set_padding(ctx, 1);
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
        if (Crypto().EVP_CipherUpdate(ctx, out.data() + at, &written, in.data(), static_cast<int>(n)) != 1) {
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
    if (Crypto().EVP_CipherFinal_ex(ctx, out.data() + at, &written) != 1) {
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
    Crypto().EVP_CIPHER_CTX_free(m_Impl->ctx);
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
