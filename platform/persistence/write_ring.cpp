#include "platform/persistence/write_ring.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

constexpr uint16_t kMagic = 0x5052;
constexpr off_t kFileSize = static_cast<off_t>(WriteRing::kSlots) * 64;

}  // namespace

WriteRing::~WriteRing() {
    Close();
}

uint32_t WriteRing::Check(const Slot& s) {
    // FNV-1a over every byte but the check itself; the number is part of it, so a slot whose
    // number and contents come from two different writes does not pass.
    Slot copy = s;
    copy.check = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < sizeof copy; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h | 1u;  // an all-zero slot never passes
}

bool WriteRing::Open(const std::filesystem::path& file, bool readOnly) {
    Close();
    int fd;
    do {
        fd = ::open(file.c_str(), (readOnly ? O_RDONLY : O_RDWR | O_CREAT) | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // One writer: a second process writing the same store (a second copy of the game) writes
    // through the database alone and leaves this ring to the first.
    if (!readOnly && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const bool sized = st.st_size == kFileSize;
    if (!sized && !readOnly) {
        // Not a ring of this size (new, or cut short): started empty, its room reserved now,
        // so that no later slot write meets a full disk.
        if (::ftruncate(fd, 0) != 0 || ::posix_fallocate(fd, 0, kFileSize) != 0) {
            ::close(fd);
            return false;
        }
    }
    m_Fd = fd;
    // Writing, the file is mapped and its pages locked in memory: a value is then a store
    // into a page the kernel already holds, with no system call on the writing thread (a
    // call costs 10-15 µs in a frame, with the kernel's caches cold), and a locked page is
    // never read back from the disk, so no fault there can stop the process. Where the
    // pages cannot be locked, each value is a write of its slot.
    if (!readOnly) {
        void* view = ::mmap(nullptr, static_cast<size_t>(kFileSize), PROT_READ | PROT_WRITE,
                            MAP_SHARED, fd, 0);
        if (view != MAP_FAILED && ::mlock(view, static_cast<size_t>(kFileSize)) == 0) {
            m_Map = static_cast<Slot*>(view);
            m_View = m_Map;
            return true;
        }
        if (view != MAP_FAILED) ::munmap(view, static_cast<size_t>(kFileSize));
    }
    m_Slots.assign(kSlots, Slot{});
    m_View = m_Slots.data();
    if (sized) {
        const ssize_t got = ::pread(fd, m_Slots.data(), static_cast<size_t>(kFileSize), 0);
        if (got != kFileSize) m_Slots.assign(kSlots, Slot{});
    }
    return true;
}

void WriteRing::Close() {
    if (m_Map) ::munmap(m_Map, static_cast<size_t>(kFileSize));
    m_Map = nullptr;
    m_View = nullptr;
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
    m_Slots.clear();
}

std::vector<WriteRing::Value> WriteRing::Recover(uint64_t after) const {
    std::vector<Value> found;
    for (int i = 0; m_View && i < kSlots; ++i) {
        const Slot& s = m_View[i];
        if (s.magic != kMagic || s.number <= after || s.check != Check(s)) continue;
        if (s.keyLength > kKeyMax || s.kind > 1) continue;
        Value v;
        v.number = s.number;
        v.kind = s.kind;
        v.bits = s.bits;
        v.key.assign(s.key, s.keyLength);
        found.push_back(std::move(v));
    }
    std::sort(found.begin(), found.end(),
              [](const Value& a, const Value& b) { return a.number < b.number; });
    std::size_t n = 0;
    while (n < found.size() && found[n].number == after + 1 + n) ++n;
    found.resize(n);
    return found;
}

bool WriteRing::Put(uint64_t number, uint8_t kind, uint32_t bits, const std::string& key) {
    if (m_Fd < 0 || !Fits(key)) return false;
    const std::size_t index = static_cast<std::size_t>(number % kSlots);
    Slot s;
    std::memset(&s, 0, sizeof s);
    s.number = number;
    s.kind = kind;
    s.keyLength = static_cast<uint8_t>(key.size());
    s.magic = kMagic;
    s.bits = bits;
    std::memcpy(s.key, key.data(), key.size());
    s.check = Check(s);
    m_View[index] = s;
    if (m_Map) return true;
    const off_t at = static_cast<off_t>(index) * static_cast<off_t>(sizeof(Slot));
    ssize_t wrote;
    do {
        wrote = ::pwrite(m_Fd, &s, sizeof s, at);
    } while (wrote < 0 && errno == EINTR);
    return wrote == static_cast<ssize_t>(sizeof s);
}

void WriteRing::Read(uint64_t number, Value& out) const {
    const Slot& s = m_View[static_cast<std::size_t>(number % kSlots)];
    out.number = s.number;
    out.kind = s.kind;
    out.bits = s.bits;
    out.key.assign(s.key, std::min<std::size_t>(s.keyLength, kKeyMax));
}

}  // namespace engine
