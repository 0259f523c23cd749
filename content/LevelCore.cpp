/*
 * Assembles the working parts of a level scene from one config and hands back the two that the
 * caller goes on to use. The parts are made in dependency order: the pool manager, the home base
 * and the optional intro come first, because the level manager is wired to the last two while it
 * is being built. The profile goes in before or after the level, depending on the intro.
 */
#include "content/LevelCore.h"

#include "foundations/PoolManager.h"
#include "level/PlayerHomeBase.h"
#include "level/WaveManager.h"
#include "platform/core/render_data.h"
#include "platform/audio/audio.h"
#include "progression/GameManager.h"

namespace content {

using namespace TowerDefense::Level;

LevelCore BuildLevelCore(const LevelCoreConfig& config) {
    engine::Engine& eng = engine::Engine::instance();
    LevelCore core;

    // The list holds plain pointers, so the templates behind them must outlive the pool manager's
    // use of them.
    eng.CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>()->poolables =
        config.pooled;
    // Without an intro the level's creation already reaches the profile, so it must exist
    // first. With one, the profile comes after the level so that its load can hand the saved
    // gold to the new purse.
    auto makeProfile = [&] {
        auto* profile = eng.CreateEntity("GameManager")->AddComponent<GameManager>();
        profile->AgentConfigurationList = config.agentConfigurations;
        // The sound switches act on the engine's mixer and its exposed volumes.
        profile->gameMixer = &engine::Audio::mixer();
        profile->masterVolumeParameter = "MasterVolume";
        profile->sfxVolumeParameter = "SFXVolume";
        profile->musicVolumeParameter = "MusicVolume";
    };
    // This test and the one after the level are opposites, so a single profile is made: 0 seconds
    // makes it here, 2 seconds makes it at the end.
    if (config.introSeconds <= 0) makeProfile();

    engine::Entity* home = eng.CreateEntity("PlayerHomeBase");
    auto* base = home->AddComponent<PlayerHomeBase>();
    // Maximum and starting health get the same value, so a base configured with 20 starts at 20 of
    // 20.
    base->configuration.maxHealth = base->configuration.startingHealth = config.homeBaseHealth;
    auto* look = home->AddComponent<engine::ShapeRenderer>();
    look->primitive = engine::ShapePrimitive::Cylinder;
    look->color = engine::Color::FromRGBA(0x3a7bd5ff);
    look->size = {3, 2, 3};
    core.homeBase = home;

    // Stays null without an intro, and the level manager is then given that null.
    TimedLevelIntro* intro = nullptr;
    if (config.introSeconds > 0) {
        engine::Template introTemplate("LevelIntro", [&](engine::Entity& e) {
            e.AddComponent<TimedLevelIntro>()->time = config.introSeconds;
        });
        intro = eng.Instantiate(introTemplate)->GetComponent<TimedLevelIntro>();
    }

    // The builder captures this function's locals by reference and sets core.levelManager itself,
    // so it must not run after the function returns.
    engine::Template levelTemplate("LevelManager", [&](engine::Entity& e) {
        auto* wm = e.AddComponent<WaveManager>();
        // The plain wave goes in first, ahead of those that addWaves appends.
        if (config.withWave) wm->waves.push_back(e.AddComponent<Wave>());
        if (config.addWaves) config.addWaves(e, *wm);
        auto* lm = e.AddComponent<LevelManager>();
        lm->intro = intro;
        lm->startingCurrency = config.startingCurrency;
        lm->currencyGainer.constantCurrencyAddition = config.incomeAmount;
        lm->currencyGainer.constantCurrencyGainRate = config.incomeRate;
        lm->alwaysGainCurrency = config.alwaysGainCurrency;
        lm->homeBases.push_back(base);
        lm->towerLibrary = config.towerLibrary;
        core.levelManager = lm;
    });
    eng.Instantiate(levelTemplate);
    if (config.introSeconds > 0) makeProfile();
    return core;
}

}  // namespace content
