/*
 * Builds a home base the way a scene does, dresses it, and checks that its look follows its
 * health. Damage goes in through the base's configuration, a frame runs, and then the sounds,
 * particles and health bar are read back. The blow comes before the fall because the second hit
 * starts from the health the first one left.
 */
#include <gtest/gtest.h>

#include "content/HomeBaseLook.h"
#include "content/Presentation.h"
#include "level/PlayerHomeBase.h"
#include "platform/audio/audio.h"
#include "platform/render/effects.h"
#include "tests/support/fixture.h"
#include "towers/RandomAudioSource.h"

namespace {

class HomeBaseLookTest : public mergetd::test::EngineTest {};

TEST_F(HomeBaseLookTest, TheBaseShowsItsHealthAndAnswersBlowsAndItsFall) {
    // As a scene builds it: made and dressed before it comes alive.
    engine::Entity* home = engine->CreateEntity("PlayerHomeBase");
    home->SetActive(false);
    auto* base = home->AddComponent<TowerDefense::Level::PlayerHomeBase>();
    // A maximum of 20 makes the later figure exact: a blow of 5 leaves 15, and 15 / 20 is a bar
    // fill of 0.75.
    base->configuration.maxHealth = base->configuration.startingHealth = 20;
    content::DressHomeBase(*home);
    home->SetActive(true);
    RunFrames(2);
    ASSERT_TRUE(base->chargePfx && base->attackPfx && base->chargeSound && base->attackSound);
    auto* bar = home->GetComponent<engine::WorldBar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->hideWhenFull);  // shown all level long

    // A blow: sparks and a thud; the bar follows the health.
    Core::Health::HealthChangeInfo info;
    base->configuration.TakeDamage(5, nullptr, info);
    RunFrames(1);
    EXPECT_TRUE(base->attackPfx->isPlaying());
    EXPECT_TRUE(base->attackSound->GetComponent<engine::AudioSource>()->isPlaying());
    EXPECT_NEAR(bar->fill, 0.75f, 1e-4f)
        << base->configuration.currentHealth << "/" << base->configuration.maxHealth;
    EXPECT_FALSE(base->chargePfx->isPlaying());

    // The fall: the collapse's rubble and the long fall.
    base->configuration.TakeDamage(100, nullptr, info);
    // The 100 exceeds the 15 points left, so this blow brings the base down.
    RunFrames(1);
    bool falling = false;
    for (int i = 0; i < home->transform().childCount(); ++i) {
        engine::Entity& child = home->transform().GetChild(i)->entity();
        // The flag stays false when no such child exists, so a missing sound fails the test just
        // as a silent one does.
        if (child.name == "FallSound")
            falling = child.GetComponent<engine::AudioSource>()->isPlaying();
    }
    EXPECT_TRUE(falling);
    bool rubble = false;
    engine->ForEachEntity([&](engine::Entity& e) {
        // With position 0, rfind matches only a name that begins with this text, so whatever
        // follows the prefix does not matter.
        if (e.name.rfind("HomeBaseCollapse", 0) == 0 && e.activeInHierarchy())
            rubble = e.GetComponent<engine::ParticleSystem>()->isPlaying();
    });
    EXPECT_TRUE(rubble);
}

}  // namespace
