// A ballistic launcher leads its target in both fire modes.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "health/Ballistics.h"
#include "health/Projectiles.h"
#include "health/Targetable.h"
#include "platform/physics/physics.h"
#include "tests/support/fixture.h"
#include "towers/Launchers.h"

namespace {

using Core::Helpers::BallisticArcHeight;
using Core::Helpers::BallisticFireMode;
using Core::Helpers::Ballistics;

class BallisticLaunchTest : public mergetd::test::EngineTest {};

// Fires one shot in each mode at a target that stands at (8, 0, 3) and moves along +z at 1. The
// launch point is straight above the origin, so a shot aimed at the origin would have almost no
// horizontal speed.
TEST_F(BallisticLaunchTest, BothFireModesAimAtTheMovingTargetNotTheWorldOrigin) {
    auto* target = engine->CreateEntity("target")->AddComponent<Core::Health::Targetable>();
    target->transform().SetPosition({8, 0, 3});
    target->SetVelocity({0, 0, 1});
    engine::Entity* firing = engine->CreateEntity("firing point");
    firing->transform().SetPosition({0, 1, 0});
    auto* launcher = engine->CreateEntity("launcher")
                         ->AddComponent<TowerDefense::Towers::Projectiles::BallisticLauncher>();

    for (BallisticFireMode mode :
         {BallisticFireMode::UseLaunchAngle, BallisticFireMode::UseLaunchSpeed}) {
        SCOPED_TRACE(static_cast<int>(mode));
        engine::Entity* shot = engine->CreateEntity("shot");
        auto* body = shot->AddComponent<engine::Rigidbody>();
        auto* p = shot->AddComponent<Core::Projectiles::BallisticProjectile>();
        p->fireMode = mode;
        // Angle and speed are both set in both modes, so the loop varies nothing but the fire
        // mode.
        p->firingAngle = 40;
        p->startSpeed = 14;
        p->arcPreference = BallisticArcHeight::PreferLow;
        launcher->Launch(target, shot, &firing->transform(), 1);

        // The shot leaves towards the target and a little ahead of it along its motion.
        const glm::vec3 v = body->velocity();
        const glm::vec2 across(v.x, v.z);
        // This has to stop the test on failure, because normalizing a near-zero vector below would
        // give meaningless directions.
        ASSERT_GT(glm::length(across), 1.0f);
        const glm::vec2 direction = glm::normalize(across);
        EXPECT_GT(direction.x, 0.85f);
        // Aiming straight at the target gives a z share of 3 / 8.54, about 0.35; a larger share
        // means the shot leads it.
        EXPECT_GT(direction.y, glm::normalize(glm::vec2(8, 3)).y);
        EXPECT_GT(v.y, 0.0f);
        engine->DestroyImmediate(shot);
    }

    // The angle form's leading point itself, with the gravity's magnitude.
    const glm::vec3 led = Ballistics::CalculateBallisticLeadingTargetPointWithAngle(
        {0, 1, 0}, {8, 0, 3}, {0, 0, 1}, 40, BallisticArcHeight::PreferLow, Ballistics::Gravity(),
        4);
    // The target moves along z alone, so leading it must leave x at 8. Since it starts at z = 3
    // with speed 1, a z above 3.5 means more than half a second of lead.
    EXPECT_NEAR(led.x, 8.0f, 1e-4f);
    EXPECT_GT(led.z, 3.5f);
}

}  // namespace
