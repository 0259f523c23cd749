#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/persistence/file_operations.h"

namespace engine {

// Byte sinks and sources in the persistent data directory. A stream that is destroyed
// without Close() leaves the file as it was.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    void Write(std::string_view text) {
        Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // Commits what was written.
    virtual void Close() = 0;
};

class InputStream {
public:
    virtual ~InputStream() = default;
    virtual Bytes ReadToEnd() = 0;
    virtual void Close() = 0;
};

// Collects the bytes and replaces the file in one step on Close (AtomicWriteFile), so that
// the file never holds part of a write. With `previous`, the replaced file is kept there.
class AtomicFileOutputStream : public OutputStream {
public:
    explicit AtomicFileOutputStream(std::filesystem::path path, std::filesystem::path previous = {})
        : m_Path(std::move(path)), m_Previous(std::move(previous)) {}
    using OutputStream::Write;
    void Write(std::span<const std::uint8_t> bytes) override;
    void Close() override;

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_Previous;
    Bytes m_Buffer;
    bool m_Closed = false;
};

// Reads the whole file; a file larger than maxBytes is refused (FileError, EFBIG) before
// it can exhaust memory.
class FileInputStream : public InputStream {
public:
    explicit FileInputStream(std::filesystem::path path, std::size_t maxBytes = SIZE_MAX)
        : m_Path(std::move(path)), m_MaxBytes(maxBytes) {}
    Bytes ReadToEnd() override;
    void Close() override {}

private:
    std::filesystem::path m_Path;
    std::size_t m_MaxBytes;
};

}  // namespace engine
