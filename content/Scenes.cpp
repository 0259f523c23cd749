#include "content/BattleHud.h"
#include "content/LevelCore.h"
#include "content/MenuScenes.h"

namespace content {

void RegisterScenes(engine::Engine& engine) {
    // A level scene with no waves yet: the level runs its states, income and home base.
    engine.RegisterScene("Sandbox", [](engine::Scene&) {
        LevelCoreConfig config;
        config.introSeconds = 2.0f;
        config.incomeAmount = 5;
        config.incomeRate = 1.0f;
        config.alwaysGainCurrency = true;
        BuildLevelCore(config);
    });
    RegisterLevelScenes(engine);
    RegisterEndGameScenes();
    RegisterMenuScenes();
}

std::string FirstScene(engine::Engine& engine) {
    return engine.HasScene("SampleScene") ? "SampleScene" : "Sandbox";
}

}  // namespace content
