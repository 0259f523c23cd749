#pragma once
// The heart of a level scene for tests of the profile: a level manager held in its timed intro
// over a tower library, then the profile, whose creation loads everything.
#include <memory>

#include "platform/core/engine.h"
#include "progression/GameManager.h"
#include "towers/TowerLibrary.h"

namespace mergetd::test {

// A tower template with the names the profile keys its records by.
std::unique_ptr<engine::Template> MakeTowerTemplate(const char* name, const char* cnName,
                                                    int typeLevel = 0, int typeIndex = 0);

::GameManager* StartProfileLevel(engine::Engine& engine,
                                                   TowerDefense::Towers::TowerLibrary& library,
                                                   float introSeconds);

// A later run: a fresh engine (fixed 1/60 s frames) on the same data directory.
void RestartEngine(std::unique_ptr<engine::Engine>& engine);

}  // namespace mergetd::test
