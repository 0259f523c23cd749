/*
 * Sets up a level around the profile and replaces the engine for tests that span several runs.
 * StartProfileLevel creates the intro first, because the level manager needs a pointer to it, then
 * the level, and the profile last so that its loading finds the level and the library in place.
 */
#include "tests/support/profile_level.h"

#include <string>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/clock.h"
#include "platform/core/entity.h"
#include "platform/core/template.h"
#include "towers/Tower.h"

namespace mergetd::test {

std::unique_ptr<engine::Template> MakeTowerTemplate(const char* name, const char* cnName,
                                                    int typeLevel, int typeIndex) {
    // The capture copies the two pointers, not their text, so both strings must stay valid for as
    // long as the builder can run; string literals do.
    return std::make_unique<engine::Template>(name, [=](engine::Entity& e) {
        auto* t = e.AddComponent<TowerDefense::Towers::Tower>();
        t->towerName = name;
        t->cnName = cnName;
        t->TypeLevel = typeLevel;
        t->TypeIndex = typeIndex;
        t->HeadSprite = std::string(name) + "Head";
    });
}

::GameManager* StartProfileLevel(engine::Engine& engine,
                                                   TowerDefense::Towers::TowerLibrary& library,
                                                   float introSeconds) {
    engine::Template intro("Intro", [=](engine::Entity& e) {
        e.AddComponent<TowerDefense::Level::TimedLevelIntro>()->time = introSeconds;
    });
    auto* introComponent =
        engine.Instantiate(intro)->GetComponent<TowerDefense::Level::TimedLevelIntro>();
    engine::Template level("Level", [&](engine::Entity& e) {
        e.AddComponent<TowerDefense::Level::WaveManager>();
        auto* lm = e.AddComponent<TowerDefense::Level::LevelManager>();
        lm->intro = introComponent;
        lm->towerLibrary = &library;
    });
    engine.Instantiate(level);
    return engine.CreateEntity("GameManager")->AddComponent<::GameManager>();
}

void RestartEngine(std::unique_ptr<engine::Engine>& engine) {
    // The old engine is destroyed before the new one is constructed. Assigning directly would
    // build the second while the first was still alive.
    engine.reset();
    engine = std::make_unique<engine::Engine>(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
}

}  // namespace mergetd::test
