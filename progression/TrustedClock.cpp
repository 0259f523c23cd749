#include "progression/TrustedClock.h"

#include <string>

#include "platform/persistence/persistence.h"
#include "progression/TimeHelpers.h"

namespace TowerDefense::Game {

namespace {

// Made once: the store takes its keys as strings, and two of these are longer than a
// string holds without the heap, so making them at each read took the heap three times a
// read (and the timers read this clock while a battle runs).
const std::string kHighWater = "WallClockHighWater";
const std::string kSteady = "WallClockSteady";
const std::string kLastSeen = "WallClockLastSeen";

// A mark that is absent or damaged reads as `fallback`.
std::int64_t ReadMark(const engine::PreferencesStore& prefs, const std::string& key,
                      std::int64_t fallback) {
    std::int64_t value = 0;
    return TryParseTimeStamp(prefs.GetString(key, ""), value) ? value : fallback;
}

}  // namespace

TrustedTime ReadTrustedTime() {
    const std::int64_t wall = GetTimeStamp(true);
    if (!engine::PersistenceOpen()) return {wall, wall};
    engine::PreferencesStore& prefs = engine::Prefs();
    const std::int64_t highWater = ReadMark(prefs, kHighWater, wall);
    const std::int64_t lastSeen = ReadMark(prefs, kLastSeen, wall);
    const std::int64_t storedSteady = ReadMark(prefs, kSteady, wall);
    std::int64_t steady = storedSteady;

    TrustedTime now;
    now.paid = wall > highWater ? wall : highWater;
    if (wall > lastSeen) steady += wall - lastSeen;
    now.steady = steady;
    if (!prefs.HasKey(kHighWater) || now.paid != highWater)
        prefs.SetString(kHighWater, std::to_string(now.paid));
    if (!prefs.HasKey(kSteady) || steady != storedSteady)
        prefs.SetString(kSteady, std::to_string(steady));
    if (!prefs.HasKey(kLastSeen) || wall != lastSeen)
        prefs.SetString(kLastSeen, std::to_string(wall));
    return now;
}

}  // namespace TowerDefense::Game
