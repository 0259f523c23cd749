/*
 * Buffers output in memory until Close hands it to AtomicWriteFile, and reads input whole through
 * FileOperations().
 */
#include "platform/persistence/file_streams.h"

#include <stdexcept>

namespace engine {

void AtomicFileOutputStream::Write(std::span<const std::uint8_t> bytes) {
    if (m_Closed) throw std::logic_error("write to a closed stream " + m_Path.string());
    m_Buffer.insert(m_Buffer.end(), bytes.begin(), bytes.end());
}

void AtomicFileOutputStream::Close() {
    if (m_Closed) return;
    // Set first, so a second Close returns early even if AtomicWriteFile threw.
    m_Closed = true;
    AtomicWriteFile(m_Path, m_Buffer, m_Previous);
}

Bytes FileInputStream::ReadToEnd() {
    return FileOperations().ReadAll(m_Path, m_MaxBytes);
}

}  // namespace engine
