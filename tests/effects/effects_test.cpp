/*
 * Checks presentation effects by building small scenes in code, running frames and reading back
 * the state of the components. Pooled trails come first: the pool manager lends out a copy of a
 * template, the copy is switched on when its shot fires, and it goes back at once or after a
 * timer. Later tests cover a particle player on wall time, a canvas kept inside the screen,
 * animation events, hit markers and a few single-purpose components. The trail tests call
 * MakePools before they ask for an effect, and many expectations depend on the exact time or
 * number of frames run before them.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "effects/HitObjects.h"
#include "effects/MovingCanvas.h"
#include "effects/PoolableEffect.h"
#include "effects/ProjectileEffect.h"
#include "effects/SmallEffects.h"
#include "foundations/PoolManager.h"
#include "health/Projectiles.h"
#include "health/ShotLifetime.h"
#include "platform/physics/physics.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"
#include "tests/support/fixture.h"

using namespace engine;
using namespace TowerDefense::Effects;

namespace {

class PresentationEffectsTest : public mergetd::test::EngineTest {
protected:
    // No template is listed on the manager here, so each effect's pool is built on the first
    // request for it, with the capacity its template carries.
    void MakePools() {
        engine->CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    }
};

// A trail effect: a pooled switchable effect with a trail and sparks, a part authored off and
// a part on an inactive child (neither is switched), and, when asked, a fade-out timer.
Template TrailEffect(const char* name, bool withTimer) {
    // withTimer is captured by value, so the builder stays valid for as long as the template keeps
    // it.
    return Template(name, [withTimer](Entity& e) {
        e.AddComponent<PoolableEffect>()->initialPoolCapacity = 2;
        e.AddComponent<TrailRenderer>();
        e.AddComponent<ParticleSystem>()->rateOverTime = 50;
        Entity* off = e.CreateChild("AuthoredOff");
        off->AddComponent<ParticleSystem>()->emissionEnabled = false;
        Entity* hidden = e.CreateChild("Hidden");
        hidden->AddComponent<ParticleSystem>();
        hidden->SetActive(false);
        if (withTimer) e.AddComponent<Core::Health::SelfDestroyTimer>()->time = 0.5f;
    });
}

// Takes one copy through off, on, on again and back to its pool, comparing the effect's own flag
// with the components it controls.
TEST_F(PresentationEffectsTest, APooledEffectSwitchesItsAuthoredPartsAsAWhole) {
    MakePools();
    Template fx = TrailEffect("fx", false);
    auto* effect = Core::Utilities::Poolable::TryGetPoolable<PoolableEffect>(fx);
    ASSERT_NE(effect, nullptr);
    auto* sparks = effect->GetComponent<ParticleSystem>();
    auto* trail = effect->GetComponent<TrailRenderer>();
    // Collected: the trail and the sparks only; everything starts off.
    EXPECT_EQ(effect->m_Systems.size(), 1u);
    EXPECT_EQ(effect->m_Trails.size(), 1u);
    EXPECT_FALSE(effect->effectsEnabled());
    EXPECT_FALSE(sparks->emissionEnabled);
    EXPECT_FALSE(trail->enabled());

    effect->TurnOnAllSystems();
    EXPECT_TRUE(sparks->emissionEnabled);
    EXPECT_TRUE(trail->enabled());
    // At 50 particles a second, 0.2 s gives about ten. The count has to be above zero, or
    // comparing it after the second switch-on would prove nothing.
    RunSeconds(0.2);
    const int live = sparks->particleCount();
    EXPECT_GT(live, 0);
    // On twice clears once: the second call leaves the live particles alone.
    effect->TurnOnAllSystems();
    EXPECT_EQ(sparks->particleCount(), live);
    EXPECT_EQ(effect->entity().GetComponentInChildren<ParticleSystem>(true), sparks);
    EXPECT_FALSE(
        effect->entity().transform().GetChild(0)->GetComponent<ParticleSystem>()->emissionEnabled);

    // Repooling switches the effect off, clears its live particles and deactivates the entity, so
    // the next borrower does not start with sparks from the last use.
    effect->Repool();
    EXPECT_FALSE(effect->entity().activeSelf());
    EXPECT_FALSE(effect->effectsEnabled());
    EXPECT_EQ(sparks->particleCount(), 0);
    effect->TurnOffAllSystems();  // harmless after repooling
    EXPECT_FALSE(sparks->emissionEnabled);
}

// Bundles pointers to the parts of one shot. None of them owns anything: the engine holds the
// entity, and the pointers are good only until it is destroyed.
struct Shot {
    Entity* entity;
    Core::Projectiles::LinearProjectile* projectile;
    ProjectileEffect* trail;
};

// Builds a shot that is not yet fired and will fly straight at speed 10, with gravity off. Only
// the template's address is kept, so the caller's Template has to outlive every firing of the
// shot.
Shot MakeShot(Engine& eng, const Template& effect) {
    Entity* e = eng.CreateEntity("Shot");
    e->AddComponent<Rigidbody>()->useGravity = false;
    auto* p = e->AddComponent<Core::Projectiles::LinearProjectile>();
    p->startSpeed = 10;
    auto* trail = e->AddComponent<ProjectileEffect>();
    trail->effectTemplate = &effect;
    return {e, p, trail};
}

// The template's timer is 0.5 s. The trail has to last through 0.5 s of flight and then linger
// after the shot is switched off, which works only if the timer rests during the flight.
TEST_F(PresentationEffectsTest, ATrailFollowsItsShotAndFadesOutOnItsTimerWhenTheShotGoes) {
    MakePools();
    Template fx = TrailEffect("trail", true);
    Shot shot = MakeShot(*engine, fx);
    RunFrames(1);
    shot.projectile->FireInDirection({0, 1, 0}, {1, 0, 0});
    // Firing spawns the trail within the call, so it can be read with no frame in between. The raw
    // pointer is kept because the shot drops its own reference when it is deactivated, while the
    // pooled copy lives on.
    Entity* effect = shot.trail->m_SpawnedEffect.get();
    ASSERT_NE(effect, nullptr);
    // The trail has no parent: as a child of the shot it would be hidden together with it and
    // could not linger.
    EXPECT_EQ(effect->transform().parent(), nullptr);
    EXPECT_TRUE(effect->GetComponent<PoolableEffect>()->effectsEnabled());
    EXPECT_FALSE(effect->GetComponent<Core::Health::SelfDestroyTimer>()->enabled());
    RunSeconds(0.5);
    // At speed 10 the tolerance of 0.35 units is 0.035 s of flight. The shot has covered about 5
    // units by now, so a trail left at the firing point would fail.
    EXPECT_NEAR(glm::distance(effect->transform().position(), shot.entity->transform().position()),
                0.0f, 0.35f);  // it follows (to within a frame of flight)

    // The shot goes: the trail lingers under its timer, then returns to its pool.
    shot.entity->SetActive(false);
    EXPECT_EQ(shot.trail->m_SpawnedEffect.get(), nullptr);
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_TRUE(effect->GetComponent<Core::Health::SelfDestroyTimer>()->enabled());
    RunSeconds(0.6);
    EXPECT_FALSE(effect->activeSelf());
    engine::Destroy(shot.entity);
}

// Runs the same double fire for both ways a trail can end. A timed trail is still fading when the
// second is requested, so two copies are out at once; an untimed one is already back.
TEST_F(PresentationEffectsTest, ASecondFireReleasesTheFirstTrailInsteadOfOrphaningIt) {
    MakePools();
    for (bool withTimer : {true, false}) {
        SCOPED_TRACE(withTimer ? "with a timer" : "without a timer");
        Template fx = TrailEffect(withTimer ? "timed" : "untimed", withTimer);
        Shot shot = MakeShot(*engine, fx);
        RunFrames(1);
        shot.projectile->FireInDirection({0, 1, 0}, {1, 0, 0});
        Entity* first = shot.trail->m_SpawnedEffect.get();
        ASSERT_NE(first, nullptr);
        // No frame runs between the two firings, so the first trail has to be released inside this
        // call, before the second one is taken from the pool.
        shot.projectile->FireInDirection({0, 1, 0}, {0, 0, 1});
        Entity* second = shot.trail->m_SpawnedEffect.get();
        ASSERT_NE(second, nullptr);
        if (withTimer) {
            // The first fades out under its timer, then goes back.
            EXPECT_NE(first, second);
            RunSeconds(0.6);
            EXPECT_FALSE(first->activeSelf()) << "the first trail never went back to its pool";
        } else {
            // The first went back at once, so the pool handed the same copy out again.
            EXPECT_EQ(first, second);
        }
        EXPECT_TRUE(second->activeSelf());
        shot.entity->SetActive(false);
        // Deactivating the shot releases the second trail by the same rule: a timed copy needs its
        // 0.5 s to run out, an untimed one is inactive at once.
        if (withTimer) RunSeconds(0.6);
        EXPECT_FALSE(second->activeSelf());
        // Both are ready to be handed out again.
        auto* again = Core::Utilities::Poolable::TryGetPoolable(fx);
        // Idle copies are reused before the pool grows, so receiving one of the two shows that it
        // came back.
        EXPECT_TRUE(again == first || again == second);
        Core::Utilities::Poolable::TryPool(again);
        engine::Destroy(shot.entity);
    }
}

// The wall clock is moved by hand in steps of 1 s while the game is paused, so a player that
// counted game time would never play. With an interval of 2 s and a first tick at 0, seven steps
// give plays at 2, 4 and 6.
TEST_F(PresentationEffectsTest, AnIntervalPlayerPlaysEveryIntervalOfWallTimeEvenWhenPaused) {
    Entity* e = engine->CreateEntity("Sparkle");
    auto* ps = e->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->rateOverTime = 0;
    auto* player = e->AddComponent<IntervalParticleSystemPlayer>();
    player->particleSystemToPlay = ps;
    player->interval = 2;
    ps->Stop(true);
    RunFrames(1);  // its first tick, at wall time 0
    PauseToken pause = engine->HoldPause();
    std::vector<int> playedAt;
    for (int second = 1; second <= 7; ++second) {
        wallClock->Advance(1);
        RunFrames(1);
        if (ps->isPlaying()) {
            playedAt.push_back(second);
            // Stopped again at once, or isPlaying would stay true and the following seconds would
            // be recorded as plays too.
            ps->Stop(true);
        }
    }
    EXPECT_EQ(playedAt, (std::vector<int>{2, 4, 6}));
}

TEST_F(PresentationEffectsTest, AFloatingCanvasStaysWholeOnTheScreen) {
    Screen::SetSize(540, 960);
    Entity* root = UiBuild::Canvas("Root");
    // The reference size equals the screen size, so canvas units match screen pixels and the
    // expected centres need no scaling.
    root->GetComponent<Canvas>()->referenceSize = {540, 960};
    Entity* floating = UiBuild::Rect(*root, "Confirm", {0.5f, 0.5f}, {0, 0}, {200, 100});
    floating->AddComponent<Canvas>();
    auto* moving = floating->AddComponent<MovingCanvas>();
    moving->content = floating->GetComponent<UiRect>();
    moving->offset = {0, 60};
    RunFrames(1);
    EXPECT_FALSE(moving->canvasEnabled());  // hidden until asked for
    moving->SetCanvasEnabled(true);
    EXPECT_TRUE(moving->canvasEnabled());
    // The canvas is 200 by 100 on a 540 by 960 screen, so its centre must stay within 100 to 440
    // across and 50 to 910 up. For (500, 950) the offset of 60 gives (500, 1010), which is pushed
    // back to (440, 910).
    struct Case {
        glm::vec3 at;
        glm::vec2 centre;
    } cases[] = {
        {{270, 400, 0}, {270, 460}},  // room enough: at the position plus the offset
        {{10, 400, 0}, {100, 460}},   // the left edge pushed in
        {{530, 400, 0}, {440, 460}},  // the right edge
        {{270, -200, 0}, {270, 50}},  // below the screen
        {{500, 950, 0}, {440, 910}},  // the top right corner
    };
    for (const Case& c : cases) {
        moving->TryMove(c.at);
        RunFrames(1);
        const UiBox box = floating->GetComponent<UiRect>()->screenBox();
        EXPECT_NEAR(box.center().x, c.centre.x, 0.5f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(box.center().y, c.centre.y, 0.5f) << c.at.x << "," << c.at.y;
    }
}

// A clip with the animation events of a dialog and of a tower's action.
std::shared_ptr<AnimatorController> ControllerWithEvents(std::vector<std::string> events) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "clip";
    clip->length = 1;
    float t = 0.1f;
    // t is raised before it is stored, so the first event lands at 0.2 s and the second at 0.3 s,
    // well inside the clip's length of 1.
    for (auto& name : events) clip->events.push_back({t += 0.1f, name});
    auto c = std::make_shared<AnimatorController>();
    // All three flags start out true, so one that is found false later was cleared by an event.
    c->parameters = {{"buy", AnimatorController::ParamType::Bool, 1},
                     {"toone", AnimatorController::ParamType::Bool, 1},
                     {"attack", AnimatorController::ParamType::Bool, 1}};
    c->states = {{"clip", clip, 1}};
    return c;
}

TEST_F(PresentationEffectsTest, AnimationEventsHideStopAndDestroyDialogsAndClearActionFlags) {
    Entity* tower = engine->CreateEntity("TowerModel");
    auto* towerAni = tower->AddComponent<Animator>();
    towerAni->controller = ControllerWithEvents({"SetnoBuy", "SetnoAttack"});
    tower->AddComponent<SetAniBool>();
    Entity* dialog = engine->CreateEntity("Dialog");
    auto* dialogAni = dialog->AddComponent<Animator>();
    dialogAni->controller = ControllerWithEvents({"Stop"});
    dialog->AddComponent<HideScript>();
    RunFrames(1);
    EXPECT_TRUE(towerAni->GetBool("buy"));
    RunSeconds(0.6);
    EXPECT_FALSE(towerAni->GetBool("buy"));
    EXPECT_TRUE(towerAni->GetBool("toone"));  // its event never came
    EXPECT_FALSE(towerAni->GetBool("attack"));
    EXPECT_FALSE(dialogAni->enabled());

    // Shown again, the dialog's animation starts from its beginning; "hide" and "DesDialog".
    auto* hide = dialog->GetComponent<HideScript>();
    // The Stop event disabled the animator, so it is enabled by hand first. Switching the entity
    // off and on is what rewinds the playback, which had already reached the event at 0.2 s.
    dialogAni->SetEnabled(true);
    dialog->SetActive(false);
    dialog->SetActive(true);
    EXPECT_LT(dialogAni->playbackTime(), 0.05f);
    hide->hide();
    EXPECT_FALSE(dialog->activeSelf());
    // The Ref reads as empty once the entity is destroyed, so it can still be tested after the
    // frame that follows, when the raw pointer no longer can.
    Ref<Entity> gone(dialog);
    hide->DesDialog();
    RunFrames(1);
    EXPECT_FALSE(gone);
}

// Records the point of the last hit it was told about and counts the calls, so a test can tell a
// missed delivery from a repeated one.
class Mark : public HitObject {
public:
    glm::vec3 hitAt{0.0f};
    int told = 0;
    void SetHitInfo(const Core::Health::HitInfo& hit) override {
        hitAt = hit.damagePoint();
        ++told;
    }
};

TEST_F(PresentationEffectsTest, HitObjectsArePlacedAtTheHitAndPickedByWeight) {
    // MarkA has a Mark on its root and another on a child, to show that the hit reaches the
    // children as well as the root.
    Template a("MarkA", [](Entity& e) {
        e.AddComponent<Mark>();
        e.CreateChild("Inner")->AddComponent<Mark>();
    });
    Template b("MarkB", [](Entity& e) { e.AddComponent<Mark>(); });
    Core::Health::HitInfo hit({}, {3, 0, -2});
    Entity* host = engine->CreateEntity("Spawners");
    auto* single = host->AddComponent<SingleHitObjectSpawner>();
    single->entityToSpawn = &a;
    Entity* copy = single->InstantiateHitObject(hit);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().position(), glm::vec3(3, 0, -2));
    EXPECT_EQ(copy->GetComponent<Mark>()->told, 1);
    EXPECT_EQ(copy->transform().GetChild(0)->GetComponent<Mark>()->hitAt, glm::vec3(3, 0, -2));

    auto* random = host->AddComponent<RandomHitObjectSpawner>();
    // A weight of 0 (or below, treated as 0) is never picked.
    random->objectList.weightedItems = {{&a, 0}, {&b, 5}, {&a, -3}};
    // Only the start of the name is compared: rfind from position 0 returns 0 when the name begins
    // with MarkB, whatever an instance adds after it.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(random->InstantiateHitObject(hit)->name.rfind("MarkB", 0), 0u);
    // The sum is 0 + 5 + 0. Had the -3 been added as it stands, it would be 2.
    EXPECT_EQ(random->objectList.m_WeightSum, 5);
    // Nothing to pick places nothing, with a warning.
    random->objectList = {};
    EXPECT_EQ(random->InstantiateHitObject(hit), nullptr);
    EXPECT_TRUE(log->Contains("nothing to pick"));
    single->entityToSpawn = nullptr;
    EXPECT_EQ(single->InstantiateHitObject(hit), nullptr);
}

TEST_F(PresentationEffectsTest, RotatorFlowingLightAndParticleSelector) {
    Entity* spinner = engine->CreateEntity("Spinner");
    // The speed acts per frame here: three steps of 60 degrees make 180 and point forward along
    // -z, and three more complete the turn.
    spinner->AddComponent<Rotator>()->rotationSpeed = {0, 60, 0};
    RunFrames(3);  // past 90 degrees, where Euler angles read back would flip
    EXPECT_NEAR(spinner->transform().forward().z, -1.0f, 1e-4f);
    RunFrames(3);
    EXPECT_NEAR(spinner->transform().forward().z, 1.0f, 1e-4f);

    Entity* root = UiBuild::Canvas("Root");
    Image* shine = UiBuild::AddImage(*root, "Shine", {0.5f, 0.5f}, {0, 0}, {100, 50}, Color{});
    auto* flow = shine->entity().AddComponent<SetFlowTexMaterial>();
    flow->tintCol = Color{1, 0.9f, 0.5f, 1};
    RunFrames(1);
    ASSERT_TRUE(shine->material);
    EXPECT_EQ(shine->material->shader, "FlowLight");
    EXPECT_FLOAT_EQ(shine->material->GetFloat("_Power"), 0.3f);
    EXPECT_FLOAT_EQ(shine->material->GetFloat("_MoveSpeed"), 13);
    EXPECT_FLOAT_EQ(shine->material->GetColor("_FlowlightColor").g, 0.9f);
    const float start = shine->material->GetFloat("_UVPosX");
    RunFrames(10);
    // A rise of 0.3 over ten frames means each frame adds 0.03 to the offset.
    EXPECT_NEAR(shine->material->GetFloat("_UVPosX") - start, 0.3f, 1e-4f);  // per frame
    // Switching the image off and on restarts the sweep: the offset returns to -1.5 instead of
    // going on from where it stood.
    shine->entity().SetActive(false);
    shine->entity().SetActive(true);
    EXPECT_FLOAT_EQ(shine->material->GetFloat("_UVPosX"), -1.5f);

    Entity* fx = engine->CreateEntity("Effect");
    Entity* low = fx->CreateChild("Default");
    auto* ps = low->AddComponent<ParticleSystem>();
    // Starts inactive, so finding it active after the chooser is instantiated shows that the
    // selector switched it on.
    low->SetActive(false);
    Template chooser("Chooser", [&](Entity& e) {
        e.AddComponent<MobileParticleSelector>()->defaultParticles = ps;
    });
    Entity* chosen = engine->Instantiate(chooser);
    EXPECT_TRUE(low->activeSelf());
    engine::Destroy(chosen);
}

}  // namespace
