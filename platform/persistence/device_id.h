#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The device's unique identifier: 32 lowercase hexadecimal digits, the same on every run on
// one machine. It is derived from the machine id ("/etc/machine-id", else
// "/var/lib/dbus/machine-id") by a keyed hash, so the machine id itself never leaves the
// machine through it; without a usable machine id it is a random identifier kept in
// "device-id" in the persistent data directory. Computed once per run. Throws
// std::logic_error when it needs the data directory and none is open.
//
// Secret-grade: it keys the save file's encryption. Never log it.
std::string DeviceUniqueIdentifier();

// Tests pretend to be another device; nullopt returns to the real identifier.
void OverrideDeviceUniqueIdentifier(std::optional<std::string> id);

// The derivation itself, from the given machine-id files (first usable wins) and, failing
// them, the data directory's "device-id" (created when missing or unusable).
std::string DeviceIdentifierFrom(const std::vector<std::filesystem::path>& machineIdFiles,
                                 const std::filesystem::path& dataDir);

}  // namespace engine
