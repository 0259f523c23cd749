/*
 * Turns a machine-id file, or failing that a random value it stores itself, into an identifier of
 * 32 hexadecimal digits. Both sources pass through ReadId, so a missing, oversized or malformed
 * file only moves the search on. DeviceUniqueIdentifier adds the real paths, a cache and an
 * override, both guarded by one mutex; DeviceIdentifierFrom touches none of that state and needs
 * no lock.
 */
#include "platform/persistence/device_id.h"

#include <cctype>
#include <mutex>
#include <string_view>

#include "platform/persistence/crypto.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/persistence.h"

namespace engine {

namespace {

// The message of the HMAC below: changing one byte of it changes the identifiers derived from
// machine ids, and with them the keys of existing saves.
constexpr std::string_view kAppContext = "mergetd device identifier v1";

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool IsHexId(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    // All zeros is well formed but tells no device from another.
    return s.find_first_not_of('0') != std::string_view::npos;
}

std::string Trimmed(const Bytes& bytes) {
    std::string s(bytes.begin(), bytes.end());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

std::optional<std::string> ReadId(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    try {
        std::string id = Trimmed(FileOperations().ReadAll(file, 4096));
        if (IsHexId(id)) return id;
    } catch (const FileError&) {
    }
    return std::nullopt;
}

std::mutex g_Mutex;
std::optional<std::string> g_Override;
// The fallback identifier lives in the data directory, so the cache is per directory.
std::optional<std::pair<std::string, std::string>> g_Cached;

}  // namespace

std::string DeviceIdentifierFrom(const std::vector<std::filesystem::path>& machineIdFiles,
                                 const std::filesystem::path& dataDir) {
    for (const auto& file : machineIdFiles) {
        if (auto machineId = ReadId(file)) {
            // Folded to lower case before hashing, so an id gives the same result in either case.
            for (char& c : *machineId) c = static_cast<char>(std::tolower(c));
            const auto* key = reinterpret_cast<const std::uint8_t*>(machineId->data());
            const auto* context = reinterpret_cast<const std::uint8_t*>(kAppContext.data());
            const Bytes mac = HmacSha256({key, machineId->size()}, {context, kAppContext.size()});
            // Half of the 32-byte MAC gives 32 digits, the same form as the random identifier.
            return Hex(std::span(mac).first(16));
        }
    }
    const std::filesystem::path kept = dataDir / "device-id";
    if (auto id = ReadId(kept)) return *id;
    const std::string id = Hex(SecureRandomBytes(16));
    const std::string line = id + "\n";
    // Stored before it is returned: if the write throws, no caller gets an identifier that the
    // next run could not find.
    AtomicWriteFile(kept,
                    std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    return id;
}

std::string DeviceUniqueIdentifier() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Override) return *g_Override;
    const std::string dataDir = PersistentDataPath().string();
    // If the derivation throws, the cache stays as it was and the next call tries again.
    if (!g_Cached || g_Cached->first != dataDir) {
        g_Cached.emplace(dataDir, DeviceIdentifierFrom(
                                      {"/etc/machine-id", "/var/lib/dbus/machine-id"}, dataDir));
    }
    return g_Cached->second;
}

void OverrideDeviceUniqueIdentifier(std::optional<std::string> id) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Override = std::move(id);
}

}  // namespace engine
