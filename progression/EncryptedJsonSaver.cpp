/*
 * Converts save bytes to and from their encrypted form, either as whole buffers or as streams
 * wrapped around an inner stream. Writing encrypts piece by piece as data arrives, while reading
 * takes the whole file first and hands it to DecryptSaveFile. Both directions need the same key,
 * and Close must end a write, since it emits the last block.
 */
#include "progression/EncryptedJsonSaver.h"

#include "progression/SaveFileError.h"

namespace Core::Data {

engine::Bytes DeriveSaveFileKey(std::string_view password, std::span<const std::uint8_t> salt) {
    return engine::Pbkdf2HmacSha1(password, salt, kSaveFileKeyIterations, kSaveFileKeyLength);
}

engine::Bytes EncryptSaveFile(std::span<const std::uint8_t> plain,
                              std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
    engine::Bytes file(iv.begin(), iv.end());
    engine::Aes256CbcEncryptor encryptor(key, iv);
    encryptor.Update(plain, file);
    encryptor.Final(file);
    return file;
}

engine::Bytes DecryptSaveFile(std::span<const std::uint8_t> file,
                              std::span<const std::uint8_t> key) {
    constexpr std::size_t kBlock = 16;
    // Padding adds a block even to empty data, so the smallest file is 16 + 16 = 32 bytes.
    // Checking this first also keeps the unsigned subtraction below from wrapping.
    if (file.size() < kSaveFileIvLength + kBlock)
        throw SaveFileError("the save file is too short to hold any data");
    // For example, 40 bytes leave 24 after the vector, and 24 % 16 = 8, so the file is refused.
    if ((file.size() - kSaveFileIvLength) % kBlock != 0)
        throw SaveFileError("the save file is not a whole number of cipher blocks");
    engine::Bytes plain;
    try {
        engine::Aes256CbcDecryptor decryptor(key, file.first(kSaveFileIvLength));
        decryptor.Update(file.subspan(kSaveFileIvLength), plain);
        decryptor.Final(plain);
    } catch (const engine::CryptoError&) {
        // Update may already have produced plain text before Final rejects the padding. The error
        // becomes SaveFileError, the type LoadOrResetDataStore catches.
        engine::WipeBytes(plain);
        throw SaveFileError("the save file does not decrypt on this device");
    }
    return plain;
}

EncryptingOutputStream::EncryptingOutputStream(std::unique_ptr<engine::OutputStream> inner,
                                               std::span<const std::uint8_t> key,
                                               std::span<const std::uint8_t> iv)
    : m_Inner(std::move(inner)), m_Encryptor(key, iv) {
    // Goes straight to the inner stream, because the reader takes the vector unencrypted from the
    // front.
    m_Inner->Write(iv);
}

void EncryptingOutputStream::Write(std::span<const std::uint8_t> bytes) {
    // Update appends to its output, so without clearing, earlier cipher text would be written
    // again.
    m_Out.clear();
    m_Encryptor.Update(bytes, m_Out);
    m_Inner->Write(m_Out);
}

void EncryptingOutputStream::Close() {
    m_Out.clear();
    m_Encryptor.Final(m_Out);
    m_Inner->Write(m_Out);
    m_Inner->Close();
}

DecryptingInputStream::DecryptingInputStream(std::unique_ptr<engine::InputStream> inner,
                                             engine::Bytes key)
    : m_Inner(std::move(inner)), m_Key(std::move(key)) {}

DecryptingInputStream::~DecryptingInputStream() {
    engine::WipeBytes(m_Key);
}

engine::Bytes DecryptingInputStream::ReadToEnd() {
    const engine::Bytes file = m_Inner->ReadToEnd();
    return DecryptSaveFile(file, m_Key);
}

}  // namespace Core::Data
