#pragma once
#include <ostream>

namespace app {

// --reset-profile: the profile's own reset (GameManager::ClearSave), run in a short-lived
// engine on the first scene, so that the run that follows starts from the reset profile.
void ResetProfile();

// --print-profile: every key of the preferences store and the members of the save file as
// one JSON object, {"preferences": {...}, "save": {...} or null}. Never prints the save
// key or the device identifier. Answers the exit code.
int PrintProfile(std::ostream& out);

}  // namespace app
