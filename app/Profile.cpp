/*
 * Resets the player's saved profile, and describes it as one JSON object drawn from the
 * preferences store and the save file. The reset goes through the game's own manager, so it first
 * builds an engine and loads a scene; the printing asks for neither. PrintProfile sets a summary
 * from EconomySummary, which calls the badge helpers, beside the raw preferences and the decoded
 * save. ProfileDigest in Replay.cpp hashes that same text, so a changed key or layout here makes
 * earlier recordings report a different profile.
 */
#include "app/Profile.h"

#include <cmath>

#include "content/LevelCore.h"
#include "content/Towers.h"
#include "platform/core/engine.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/persistence.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameManager.h"
#include "progression/SavedValues.h"
#include "progression/VideoRewardJournal.h"

namespace app {

// No frame is run; the clock is there because the engine takes one. The engine is a local, so the
// session that follows has to build its own.
void ResetProfile() {
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    content::RegisterScenes(eng);
    eng.LoadScene(content::FirstScene(eng));
    if (!GameManager::instanceExists())
        eng.CreateEntity("GameManager")->AddComponent<GameManager>();
    // Without a level scene there is no level library: the game's own names every tower.
    GameManager::instance->ClearSave(content::GameTowerLibrary());
}

namespace {

// The owned badges as the last save wrote them; a slot of 100 means not placed.
Core::Data::Json BadgeList() {
    using Core::Data::Json;
    engine::PreferencesStore& prefs = engine::Prefs();
    Json list = Json::array();
    const int count = prefs.GetInt("TowerBadgeNum", 0);
    // The stored count bounds the walk, and the second limit keeps a damaged count from turning it
    // into billions of lookups. A zero or negative count gives an empty list.
    for (int n = 0; n < count && n < 100000; ++n) {
        const auto value = TowerDefense::Game::ParseTowerBadgeValue(
            prefs.GetString("TowerBadge" + std::to_string(n)));
        // A value that does not parse is left out, so the list can be shorter than the count. Go
        // by "index", which comes from the value and not from n.
        if (!value) continue;
        // The level is the last decimal digit of the id: id 23 is listed as level 3.
        list.push_back({{"index", value->index},
                        {"id", value->id},
                        {"level", value->id % 10},
                        {"subId", value->subId},
                        {"towerType", value->TowerLevelType},
                        {"slot", value->levelIndex},
                        {"exp", value->Exp}});
    }
    return list;
}

// Each tower type's four slots: the index of the badge in it, or -1.
Core::Data::Json BadgeSlots() {
    using Core::Data::Json;
    Json slots = Json::object();
    for (int t = 0; t < 4; ++t) {
        Json row = Json::array();
        for (int j = 0; j < 4; ++j)
            row.push_back(engine::Prefs().GetInt(
                "TowerBadgeLatticeName" + std::to_string(t) + std::to_string(j), -1));
        slots[std::to_string(t)] = std::move(row);
    }
    return slots;
}

// What a player would ask about: currencies, fragments, boxes and boosts, read from the
// store without writing anything (boost seconds are as of now on the trusted time).
Core::Data::Json EconomySummary() {
    using Core::Data::Json;
    engine::PreferencesStore& prefs = engine::Prefs();
    // An absent or unparsable stamp comes out as 0, which the boost arithmetic below takes as
    // never written.
    auto stamp = [&](const char* key) {
        std::int64_t v = 0;
        return TowerDefense::Game::TryParseTimeStamp(prefs.GetString(key, "0"), v) ? v : 0;
    };
    const std::int64_t wall = TowerDefense::Game::GetTimeStamp(true);
    const std::int64_t mark = stamp("WallClockHighWater");
    // The time used does not fall behind the stored high-water mark: with the wall at 900 and the
    // mark at 1000, now is 1000. Otherwise a clock set back would make the boosts look longer than
    // they are.
    const std::int64_t now = wall > mark ? wall : mark;
    Json summary = Json::object();
    summary["currencies"] = {{"gold", prefs.GetInt("m_GoldCoin", 16)},
                             {"urbanMaterials", prefs.GetInt("m_UrbanMaterials", 0)},
                             {"prestigeBadges", prefs.GetInt("m_PrestigeBadge", 0)},
                             {"jobFragments", prefs.GetInt("mJobFragments", 0)},
                             {"learningFragments", prefs.GetInt("m_LearningFragments", 0)},
                             {"masonry", prefs.GetInt("masonry", 0)},
                             {"cityLevel", prefs.GetInt("m_CityLevel", 1)},
                             {"jobLevel", prefs.GetInt("mJobLevel", 7)},
                             {"level", prefs.GetInt("m_level", 0)}};
    Json fragments = Json::object();
    const std::string prefix = "TowerFragmentsDictionary";
    // The prefix is cut off the key here, while the science entries below keep their full keys.
    for (const auto& e : prefs.Entries())
        if (e.kind == engine::PreferencesStore::Kind::Int && e.key.rfind(prefix, 0) == 0)
            fragments[e.key.substr(prefix.size())] = e.intValue;
    summary["fragments"] = std::move(fragments);
    summary["badges"] = prefs.GetInt("TowerBadgeNum", 0);
    summary["badgeList"] = BadgeList();
    summary["badgeSlots"] = BadgeSlots();
    Json science = Json::object();
    const std::string sciencePrefix = "TowerScienceDataDictionary";
    for (const auto& e : prefs.Entries())
        if (e.key.rfind(sciencePrefix, 0) == 0)
            science[e.key] = e.kind == engine::PreferencesStore::Kind::String ? Json(e.stringValue)
                                                                              : Json(e.intValue);
    summary["science"] = std::move(science);
    summary["boxes"] = {
        {"masonryBox",
         {{"left", prefs.GetInt("masonryboxNum", 5)}, {"lastOpened", stamp("masonryBoxTime")}}},
        {"xdBox", {{"left", prefs.GetInt("XDBoxNum", 5)}, {"lastOpened", stamp("XDBoxTime")}}},
        {"supBox", {{"lastFree", stamp("SupBoxTime")}}}};
    // Takes the time since the stamp off the stored seconds, down to 0: 600 left, written at 1000
    // and now 1250 gives 350. With no stamp, or one later than now, nothing is taken off.
    auto boost = [&](const char* timeKey, const char* stampKey) {
        float left = prefs.GetFloat(timeKey, 0);
        // Infinity would survive the subtraction and has no JSON number, so a non-finite value
        // counts as no time left.
        if (!std::isfinite(left) || left < 0) left = 0;
        const std::int64_t written = stamp(stampKey);
        const double since = written > 0 && now > written ? static_cast<double>(now - written) : 0;
        const double remaining = left > since ? left - since : 0;
        return Json{{"secondsLeft", std::floor(remaining)}, {"written", written}};
    };
    summary["boosts"] = {{"profit", boost("my_ProfitTime", "ProfitTimeString")},
                         {"attack", boost("my_ActTime", "ActTimeString")},
                         {"autoMerge", boost("AutoTime", "AutoTimeString")}};
    summary["offlineSince"] = stamp("OffLineTime");
    summary["trustedNow"] = now;
    const std::string journal = prefs.GetString(TowerDefense::Game::VideoRewardJournal::kKey, "");
    summary["pendingVideoReward"] = journal.empty() ? Json(nullptr) : Json(journal);
    return summary;
}

}  // namespace

int PrintProfile(std::ostream& out) {
    using Core::Data::Json;
    Json preferences = Json::object();
    for (const auto& entry : engine::Prefs().Entries()) {
        switch (entry.kind) {
            case engine::PreferencesStore::Kind::Int:
                preferences[entry.key] = entry.intValue;
                break;
            case engine::PreferencesStore::Kind::Float:
                // JSON has no NaN or infinity, so such a float is shown as null and its key still
                // appears.
                preferences[entry.key] = std::isfinite(entry.floatValue)
                                             ? Core::Data::FloatToJson(entry.floatValue, "")
                                             : Json(nullptr);
                break;
            case engine::PreferencesStore::Kind::String:
                preferences[entry.key] = entry.stringValue;
                break;
        }
    }
    Json profile = Json::object();
    profile["economy"] = EconomySummary();
    profile["preferences"] = std::move(preferences);
    TowerDefense::Game::GameDataStore store;
    // Three outcomes: a loaded save is printed, a false answer from Load gives null, and a
    // SaveFileError gives null plus its message in "saveError". The exit code is 0 for these
    // three, so a caller has to look at the JSON to tell them apart.
    try {
        if (Core::Data::EncryptedJsonSaver<TowerDefense::Game::GameDataStore>(
                GameManager::k_SavedGameFile)
                .Load(store)) {
            profile["save"] = TowerDefense::Game::ToJson(store);
        } else {
            profile["save"] = nullptr;
        }
    } catch (const Core::Data::SaveFileError& e) {
        profile["save"] = nullptr;
        profile["saveError"] = e.what();
    }
    out << Core::Data::DumpJsonText(profile) << "\n";
    return 0;
}

}  // namespace app
