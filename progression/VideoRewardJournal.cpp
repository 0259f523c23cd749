/*
 * Keeps one pending video reward as a single preferences entry: a state prefix followed by the
 * grant's name. Open writes it as shown, Complete rewrites it as completed and pays, and
 * SettleAtStart pays or drops what an earlier run left behind. Both paying paths go through
 * GrantAndClear, where Apply turns the name into a GameManager call inside the same atomic write
 * that deletes the entry.
 */
#include "progression/VideoRewardJournal.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/SavedValues.h"

namespace TowerDefense::Game {

std::function<void(const char* step)> VideoRewardJournal::stepHook;

namespace {

// These prefixes are part of the saved format: an entry written with another spelling would not
// match in SettleAtStart and would be dropped unpaid.
constexpr const char* kShown = "shown|";
constexpr const char* kCompleted = "completed|";

void Step(const char* name) {
    if (VideoRewardJournal::stepHook) VideoRewardJournal::stepHook(name);
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Gives at least one part, even for an empty grant, so Apply may read parts[0] unchecked.
std::vector<std::string> Parts(const std::string& grant) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= grant.size(); ++i) {
        if (i == grant.size() || grant[i] == ':') {
            parts.push_back(grant.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The grant and the removal of its entry, as one commit.
void GrantAndClear(GameManager& profile, const std::string& grant) {
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.WriteAtomically([&] {
        // An unknown name is logged and its entry still deleted, so it does not come back at the
        // next start.
        if (!VideoRewardJournal::Apply(profile, grant))
            engine::Log::Error("[AD] Unknown video reward '" + grant + "' dropped");
        Step("granting");
        prefs.DeleteKey(VideoRewardJournal::kKey);
    });
    Step("granted");
}

}  // namespace

void VideoRewardJournal::Open(const std::string& grant) {
    engine::Prefs().SetString(kKey, kShown + grant);
}

std::optional<std::string> VideoRewardJournal::OpenEntry() {
    engine::PreferencesStore& prefs = engine::Prefs();
    if (!prefs.HasKey(kKey)) return std::nullopt;
    return prefs.GetString(kKey, "");
}

bool VideoRewardJournal::Complete(GameManager& profile) {
    const auto entry = OpenEntry();
    // A second completion finds no entry, or one no longer marked as shown, and so pays nothing.
    if (!entry || !StartsWith(*entry, kShown)) return false;
    const std::string grant = entry->substr(std::string(kShown).size());
    // From this write on, a restart pays the reward instead of dropping it, so it has to come
    // before the grant.
    engine::Prefs().SetString(kKey, kCompleted + grant);
    Step("completed");
    GrantAndClear(profile, grant);
    return true;
}

void VideoRewardJournal::Discard() {
    engine::PreferencesStore& prefs = engine::Prefs();
    if (prefs.HasKey(kKey)) prefs.DeleteKey(kKey);
}

void VideoRewardJournal::SettleAtStart(GameManager& profile) {
    const auto entry = OpenEntry();
    if (!entry) return;
    if (StartsWith(*entry, kCompleted)) {
        const std::string grant = entry->substr(std::string(kCompleted).size());
        engine::Log::Info("[AD] Granting the video reward '" + grant + "' a restart interrupted");
        GrantAndClear(profile, grant);
        return;
    }
    // Shown but never completed (or unreadable): the video was not watched to its end.
    engine::Log::Info("[AD] Dropping the unfinished video reward '" + *entry + "'");
    Discard();
}

bool VideoRewardJournal::Apply(GameManager& profile, const std::string& grant) {
    const auto parts = Parts(grant);
    const std::string& name = parts[0];
    int a = 0, b = 0;
    // The part count and the numbers are checked along with the name, so "BDBox" without an id or
    // "masonryBox:1" falls through to false. The comma operator makes the call and then returns
    // true.
    if (parts.size() == 1) {
        if (name == "ActivationProfit") return profile.ActivationProfit(3600), true;
        if (name == "ActivationActTime") return profile.ActivationActTime(3600), true;
        if (name == "ActivationAutoTime") return profile.ActivationAutoTime(600), true;
        if (name == "masonryBox") return profile.masonryBox(), true;
    } else if (parts.size() == 2 && TryParseWholeInt(parts[1], a)) {
        if (name == "BDBox") return profile.BDBox(a), true;
        if (name == "OffLineReward2B" && a > 0) {
            profile.m_OffLineTimeaddGlod = static_cast<float>(a);
            profile.OffLineReward2B();
            return true;
        }
    } else if (parts.size() == 3 && TryParseWholeInt(parts[1], a) &&
               TryParseWholeInt(parts[2], b) && (b == 0 || b == 1)) {
        if (name == "WatchTVWarn") return profile.RandomReward(a, b == 1, true), true;
    }
    return false;
}

}  // namespace TowerDefense::Game
