#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine {

using Bytes = std::vector<std::uint8_t>;

// A cipher or key-derivation step that failed. Carries no key, no plain text.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// PBKDF2 (RFC 2898) with HMAC-SHA1.
Bytes Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                     std::size_t keyLength);

// HMAC-SHA256 (32 bytes).
Bytes HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// Bytes from the operating system's cryptographic random generator.
Bytes SecureRandomBytes(std::size_t count);

// Overwrites key material before it is released.
void WipeBytes(Bytes& bytes);

// AES-256 in CBC mode with PKCS#7 padding, fed piecewise. Key 32 bytes, vector 16 bytes.
// One cipher context serves either direction; Aes256CbcEncryptor and Aes256CbcDecryptor
// below choose it.
class Aes256CbcCipher {
public:
    ~Aes256CbcCipher();
    Aes256CbcCipher(const Aes256CbcCipher&) = delete;
    Aes256CbcCipher& operator=(const Aes256CbcCipher&) = delete;

    // Appends the output that the input completes to `out`.
    void Update(std::span<const std::uint8_t> in, Bytes& out);
    // Appends the final block. Encrypting, that is the padded last block; decrypting, it
    // checks and strips the padding and throws CryptoError when it is not valid (wrong key,
    // damaged or cut-short cipher text).
    void Final(Bytes& out);

protected:
    Aes256CbcCipher(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                    bool encrypt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

class Aes256CbcEncryptor : public Aes256CbcCipher {
public:
    Aes256CbcEncryptor(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv)
        : Aes256CbcCipher(key, iv, true) {}
};

class Aes256CbcDecryptor : public Aes256CbcCipher {
public:
    Aes256CbcDecryptor(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv)
        : Aes256CbcCipher(key, iv, false) {}
};

}  // namespace engine
