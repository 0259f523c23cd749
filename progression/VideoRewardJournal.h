#pragma once
#include <functional>
#include <optional>
#include <string>

class GameManager;

namespace TowerDefense::Game {

// A reward bought with a rewarded video is granted exactly once, even when the game is
// killed while the video plays or while the reward is being granted:
//
// 1. Before the video is shown, the grant is journalled as "shown" (Open).
// 2. The video reports completion: the journal entry becomes "completed" (one commit).
// 3. The grant's writes and the removal of the entry are one commit (Grant).
//
// At the next start an entry left "completed" is granted and removed in one commit; an
// entry left "shown" (the video never completed) is dropped. A killed process therefore
// grants either nothing (the video was not watched to the end) or the reward once.
//
// Grants are named so that they survive a restart: "ActivationProfit",
// "ActivationActTime", "ActivationAutoTime", "masonryBox", "BDBox:<id>",
// "OffLineReward2B:<gold>", "WatchTVWarn:<table id>:<isbox 0|1>".
class VideoRewardJournal {
public:
    static constexpr const char* kKey = "VideoRewardJournal";

    // Step 1. Replaces an entry left open (a video that never completed).
    static void Open(const std::string& grant);
    // Steps 2 and 3 for the open entry; false (and nothing granted) when none is open.
    static bool Complete(GameManager& profile);
    // The video closed without completion: the entry is dropped.
    static void Discard();
    static void SettleAtStart(GameManager& profile);

    // The entry as stored ("shown|grant" or "completed|grant"), if any.
    static std::optional<std::string> OpenEntry();
    // Applies one named grant to the profile; false for a name it does not know.
    static bool Apply(GameManager& profile, const std::string& grant);

    // Called with the step's name at each step of the grant ("completed", "granting",
    // "granted"); the crash tests kill the process there.
    static std::function<void(const char* step)> stepHook;
};

}  // namespace TowerDefense::Game
