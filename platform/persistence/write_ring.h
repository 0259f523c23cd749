#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The preferences store's fast write path: a small file of fixed slots beside the database
// ("prefs.sqlite-ring"). A set of an int or a float under a short key is one 64-byte store
// into the next slot of the file's mapped pages, numbered; once it is made, the value is in
// the operating system's page cache and survives the process being killed (as a write would). The store's background thread copies
// the numbered values into the database afterwards, in order, and records in the same
// transaction the number it has copied up to; on opening, the values numbered past that are
// copied in first. A slot is reused only once its value is in the database.
//
// Each slot carries a check of its own bytes, so a slot half written when the process died, or
// a file that is not a ring, is skipped, never read as a value. Recovery takes the numbered
// values that follow on from the database's number without a gap and stops at the first gap.
//
// The writer thread is the only one that fills slots; another thread may read a slot it was
// told is filled (published) and not yet copied.
class WriteRing {
public:
    static constexpr int kSlots = 1024;
    static constexpr std::size_t kKeyMax = 44;

    struct Value {
        uint64_t number = 0;
        uint8_t kind = 0;  // the store's kind: 0 int, 1 float
        uint32_t bits = 0;  // the int, or the float's bits
        std::string key;
    };

    WriteRing() = default;
    ~WriteRing();
    WriteRing(const WriteRing&) = delete;
    WriteRing& operator=(const WriteRing&) = delete;

    // Opens (or creates, with its room reserved on the disk) the ring for writing, locked to
    // this process; false when that cannot be done (no room, not a regular file, another
    // process writing it): the store then writes every value straight to the database.
    // Read-only, a missing file is an empty ring.
    bool Open(const std::filesystem::path& file, bool readOnly);
    void Close();
    bool open() const { return m_Fd >= 0; }

    // The values numbered after `after`, in order, up to the first gap.
    std::vector<Value> Recover(uint64_t after) const;

    static bool Fits(const std::string& key) { return key.size() <= kKeyMax; }
    // Writes the value into the slot of its number; false when the write failed (the value is
    // then not in the ring).
    bool Put(uint64_t number, uint8_t kind, uint32_t bits, const std::string& key);
    // A published value by its number, from memory (any thread).
    void Read(uint64_t number, Value& out) const;

private:
    struct Slot {
        uint64_t number;
        uint32_t check;
        uint8_t kind;
        uint8_t keyLength;
        uint16_t magic;
        uint32_t bits;
        char key[kKeyMax];
    };
    static_assert(sizeof(Slot) == 64, "a slot is 64 bytes, so that none crosses a page");
    static uint32_t Check(const Slot& s);

    int m_Fd = -1;
    Slot* m_Map = nullptr;  // the file's pages, mapped and locked
    // Without the mapping: what the file holds, kept in memory for the reading thread.
    std::vector<Slot> m_Slots;
    Slot* m_View = nullptr;  // the one of the two in use
};

}  // namespace engine
