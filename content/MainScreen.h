#pragma once
#include <string>

#include "platform/core/engine.h"

namespace content {

// The main screen's bottom bar (gold, city level, the purchase button), in canvas units of the
// 1080 × 1920 reference: its lower edge above the screen's bottom, and its height. The level
// camera keeps what must stay in sight above it.
constexpr float kConsoleBottom = 50.0f;
constexpr float kConsoleHeight = 120.0f;

// The main screen over the battle (level path, boosts, coins, purchase panel, dialogs, the
// reward popup and the guide's steps), built into the level scene being built.
void BuildMainScreen();

// Whether level scenes get the tutorial's steps (off unless a window has a player to read them).
void EnableGuide(bool enabled);

// The rewarded-video component with the provider named on the command line ("sim",
// "instant" or "fail"), on an entity that survives scene loads.
void InstallRewardedVideo(engine::Engine& engine, const std::string& provider);

}  // namespace content
