#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/persistence/crypto.h"
#include "platform/persistence/device_id.h"
#include "progression/JsonSaver.h"
#include "progression/SaveFileSettings.h"

namespace Core::Data {

// The encrypted save file: the 16-byte initialisation vector in clear, then the JSON text
// as AES-256-CBC with PKCS#7 padding. The key is PBKDF2-HMAC-SHA1 (1000 iterations) of the
// device identifier with the salt, so a file reads back only on the device that wrote it.
constexpr std::size_t kSaveFileKeyLength = 32;
constexpr std::size_t kSaveFileIvLength = 16;
constexpr int kSaveFileKeyIterations = 1000;

engine::Bytes DeriveSaveFileKey(std::string_view password, std::span<const std::uint8_t> salt);

// The file's bytes for this plain text (vector, then cipher text).
engine::Bytes EncryptSaveFile(std::span<const std::uint8_t> plain,
                              std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);
// The plain text of a file's bytes. Checks the length first (at least vector plus one
// block, whole blocks after the vector), then the padding; throws SaveFileError.
engine::Bytes DecryptSaveFile(std::span<const std::uint8_t> file,
                              std::span<const std::uint8_t> key);

// Writes the vector to `inner`, then everything written, encrypted; Close writes the
// padded last block and closes `inner`.
class EncryptingOutputStream : public engine::OutputStream {
public:
    EncryptingOutputStream(std::unique_ptr<engine::OutputStream> inner,
                           std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);
    using engine::OutputStream::Write;
    void Write(std::span<const std::uint8_t> bytes) override;
    void Close() override;

private:
    std::unique_ptr<engine::OutputStream> m_Inner;
    engine::Aes256CbcEncryptor m_Encryptor;
    engine::Bytes m_Out;
};

class DecryptingInputStream : public engine::InputStream {
public:
    DecryptingInputStream(std::unique_ptr<engine::InputStream> inner, engine::Bytes key);
    ~DecryptingInputStream() override;
    engine::Bytes ReadToEnd() override;
    void Close() override { m_Inner->Close(); }

private:
    std::unique_ptr<engine::InputStream> m_Inner;
    engine::Bytes m_Key;
};

template <class T>
class EncryptedJsonSaver : public JsonSaver<T> {
public:
    static constexpr int k_KeyLength = static_cast<int>(kSaveFileKeyLength);
    static constexpr int k_InitializationVectorLength = static_cast<int>(kSaveFileIvLength);
    // The salt setting (SaveFileSalt).
    static std::array<std::uint8_t, 32> s_Salt() { return SaveFileSalt(); }

    using JsonSaver<T>::JsonSaver;

protected:
    std::unique_ptr<engine::OutputStream> GetWriteStream() override {
        engine::Bytes key = DeriveKey();
        const engine::Bytes iv = engine::SecureRandomBytes(kSaveFileIvLength);
        auto stream =
            std::make_unique<EncryptingOutputStream>(JsonSaver<T>::GetWriteStream(), key, iv);
        engine::WipeBytes(key);
        return stream;
    }
    std::unique_ptr<engine::InputStream> GetReadStream(const std::string& path) override {
        return std::make_unique<DecryptingInputStream>(JsonSaver<T>::GetReadStream(path),
                                                       DeriveKey());
    }

private:
    static engine::Bytes DeriveKey() {
        const std::array<std::uint8_t, 32> salt = s_Salt();
        return DeriveSaveFileKey(engine::DeviceUniqueIdentifier(), salt);
    }
};

}  // namespace Core::Data
