#pragma once
// The bodies of the fuzz targets. libFuzzer drives them from fuzz_*.cpp; the test suite
// replays the committed corpus through the same functions. Each answers false when a
// property that must hold for every input is broken (the fuzzer then aborts).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "level/LevelWaveData.h"
#include "platform/core/log.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameDataStore.h"
#include "progression/SaveFileError.h"
#include "progression/SavedValues.h"
#include "progression/TimeHelpers.h"
#include "progression/TowerBadgeData.h"

namespace mergetd::fuzz {

// The decoder's test key: bytes 0, 1, ..., 31.
inline engine::Bytes TestKey() {
    engine::Bytes key(32);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

inline bool SameStore(const TowerDefense::Game::GameDataStore& a,
                      const TowerDefense::Game::GameDataStore& b) {
    return a.masterVolume == b.masterVolume && a.sfxVolume == b.sfxVolume &&
           a.musicVolume == b.musicVolume && a.completedLevels == b.completedLevels;
}

// Whatever the reader accepts is written back and read again to the same store.
inline bool ReadSaveJson(std::string_view text) {
    using namespace TowerDefense::Game;
    GameDataStore store;
    try {
        FromJson(Core::Data::ParseJsonText(text), store);
    } catch (const Core::Data::SaveFileError&) {
        return true;
    }
    GameDataStore again;
    try {
        FromJson(Core::Data::ParseJsonText(Core::Data::DumpJsonText(ToJson(store))), again);
    } catch (const Core::Data::SaveFileError&) {
        return false;
    }
    return SameStore(store, again);
}

// A whole save file's bytes: vector, cipher text, JSON.
inline bool SaveDecoder(const std::uint8_t* data, std::size_t size) {
    static const engine::Bytes key = TestKey();
    engine::Bytes plain;
    try {
        plain = Core::Data::DecryptSaveFile(std::span(data, size), key);
    } catch (const Core::Data::SaveFileError&) {
        return true;
    }
    if (size < 32 || (size - 16) % 16 != 0) return false;  // the length checks let it through
    return ReadSaveJson(
        std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
}

inline bool SaveJson(const std::uint8_t* data, std::size_t size) {
    return ReadSaveJson(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The composite values and time stamps: anything accepted formats back to a text that
// parses to the same value.
inline bool SavedValues(const std::uint8_t* data, std::size_t size) {
    using namespace TowerDefense::Game;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int n = 0;
    if (TryParseWholeInt(text, n)) {
        int back = 0;
        if (!TryParseWholeInt(std::to_string(n), back) || back != n) return false;
    }
    std::int64_t stamp = 0;
    if (TryParseTimeStamp(text, stamp)) {
        std::int64_t back = 0;
        if (!TryParseTimeStamp(std::to_string(stamp), back) || back != stamp) return false;
    }
    if (auto v = ParseTowerScienceValue(text)) {
        // The flag reads as unlocked only when it is exactly "1"; formatting writes 1 or 0.
        if (ParseTowerScienceValue(FormatTowerScienceValue(*v)) != v) return false;
    }
    if (auto v = ParseTowerBadgeValue(text)) {
        if (ParseTowerBadgeValue(FormatTowerBadgeValue(*v)) != v) return false;
    }
    if (auto v = ParseTowerDataValue(text)) {
        if (ParseTowerDataValue(FormatTowerDataValue(*v)) != v) return false;
    }
    return true;
}

// The wave table: every row it keeps lies within the documented ranges, and however many rows
// it refuses it logs at most twenty of them, one summary and one "no rows" line.
inline bool WaveTableRowInRange(const TowerDefense::Level::LevelWaveData& r) {
    using L = TowerDefense::Level::WaveTableLimits;
    auto group = [](int count, int hp, int magnitude, float speed, int route) {
        if (count == 0) return true;
        return count > 0 && count <= L::maxAgentsPerGroup && hp >= 1 && magnitude >= 0 &&
               magnitude <= L::maxMagnitude && std::isfinite(speed) && speed > 0 &&
               speed <= L::maxSpeed && route >= 0 && route <= L::maxRouteIndex;
    };
    return r.id >= 0 && r.id <= L::maxLevelId && r.AgentNum1 >= 0 && r.AgentNum2 >= 0 &&
           (r.AgentNum1 > 0 || r.AgentNum2 > 0) &&
           group(r.AgentNum1, r.hp1, r.Magnitude1, r.speed1, r.RouteIndex1) &&
           group(r.AgentNum2, r.hp2, r.Magnitude2, r.speed2, r.RouteIndex2) &&
           r.delayToSpawn == 1.0f && r.isFixedReward >= 0 && r.randomRewardId >= -1 &&
           r.lootDropped >= 0 && r.lootDropped <= L::maxLootDropped;
}

inline bool WaveTable(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetConsoleThreshold(engine::LogLevel::Error);
    engine::LogCapture log;
    std::map<int, TowerDefense::Level::LevelWaveData> table;
    const int rows = TowerDefense::Level::ParseLevelWaveData(
        std::string_view(reinterpret_cast<const char*>(data), size), table);
    if (rows < static_cast<int>(table.size())) return false;
    for (const auto& [id, row] : table)
        if (id != row.id || !WaveTableRowInRange(row)) return false;
    return log.lines().size() <= 22;
}

// The badge table: every row it keeps reads back within the documented ranges under its own id,
// its texts hold no field or line separator, and however much it refuses it logs at most
// twenty rows and one count of the rest.
inline bool BadgeTableRowInRange(int id, const TowerDefense::Game::TowerBadgeData& r) {
    auto finite = [](float v) { return std::isfinite(v) && std::fabs(v) <= 1e6f; };
    auto clean = [](const std::string& text) {
        return text.find_first_of(",\r\n") == std::string::npos;
    };
    return id == r.id && r.id >= 1 && finite(r.Promote1) && finite(r.Promote2) &&
           finite(r.Promote3) && r.Exp >= 0 && r.Exp <= 1000000000 && r.AddExp >= 0 &&
           r.AddExp <= 1000000000 && r.ImageIndex >= 0 && r.ImageIndex <= 999 &&
           clean(r.name) && clean(r.tips);
}

inline bool BadgeTable(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetConsoleThreshold(engine::LogLevel::Error);
    engine::LogCapture log;
    std::map<int, TowerDefense::Game::TowerBadgeData> table;
    TowerDefense::Game::ParseTowerBadgeData(
        std::string_view(reinterpret_cast<const char*>(data), size), table);
    for (const auto& [id, row] : table)
        if (!BadgeTableRowInRange(id, row)) return false;
    return log.lines().size() <= 21;
}

}  // namespace mergetd::fuzz
