/*
 * Checks the timed effects on agents and towers: how slows and poison stack, when they end, and
 * what becomes of their visuals. The tests apply an effect through GetOrAddEffect and Initialize,
 * step the engine by frames or seconds, and then look at speed, health, component counts and the
 * visual entities. Applying the same effect again reaches the component already on the host, so a
 * repeated Initialize is how stacking is tested. The tests that use visuals create a PoolManager
 * first and expect finished visuals to be inactive in their pool, not destroyed.
 */
#include <vector>

#include "agents/Agent.h"
#include "agents/AgentEffects.h"
#include "agents/TowerEffects.h"
#include "content/StatusLooks.h"
#include "effects/StatusEffectLook.h"
#include "foundations/PoolManager.h"
#include "foundations/Poolable.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "tests/support/fixture.h"
#include "towers/SlowAffector.h"
#include "towers/Targetter.h"
#include "towers/Tower.h"

using namespace engine;
using TowerDefense::Agents::AgentPoisoning;
using TowerDefense::Agents::AgentSlower;
using TowerDefense::Agents::GetOrAddEffect;
using TowerDefense::Agents::WalkingAgent;

namespace {

class EffectsTest : public mergetd::test::EngineTest {
protected:
    // Makes an agent with speed 4 and 1000 health, enough to survive the poison doses given to it
    // here. The speed is set before LazyLoad, and the slow test relies on originalMovementSpeed
    // matching it.
    WalkingAgent* MakeAgent(const glm::vec3& at = {0, 0, 0}) {
        Entity* e = engine->CreateEntity("agent");
        e->layer = 8;
        e->transform().SetPosition(at);
        auto* a = e->AddComponent<WalkingAgent>();
        e->AddComponent<NavMeshAgent>()->speed = 4;
        e->AddComponent<SphereCollider>()->radius = 0.4f;
        a->LazyLoad();
        a->configuration.maxHealth = a->configuration.startingHealth = 1000;
        // Init follows the health limits, because the poison test counts its damage down from a
        // current health of 1000.
        a->configuration.Init();
        return a;
    }
    static float Speed(WalkingAgent* a) { return a->navigationAgent()->speed; }
    // Counts components on the entity itself. Unlike a lookup with FindEffect, it still sees an
    // effect that has ended but is not yet gone.
    template <typename T>
    static int Count(WalkingAgent* a) {
        std::vector<T*> found;
        a->entity().GetComponents(found);
        return static_cast<int>(found.size());
    }
};

TEST_F(EffectsTest, StackedSlowsKeepTheStrongestAndEndTogether) {
    WalkingAgent* a = MakeAgent();
    ASSERT_FLOAT_EQ(a->originalMovementSpeed, 4);
    GetOrAddEffect<AgentSlower>(a->entity())->Initialize(0.5f, 10, nullptr, {}, 1);
    EXPECT_FLOAT_EQ(Speed(a), 2);
    RunSeconds(1.0);
    GetOrAddEffect<AgentSlower>(a->entity())->Initialize(0.8f, 2, nullptr, {}, 1);
    // The weaker slow would give 4 * 0.8 = 3.2; the speed stays at 4 * 0.5 = 2.
    EXPECT_FLOAT_EQ(Speed(a), 2);
    EXPECT_EQ(Count<AgentSlower>(a), 1);
    // The second slow came at 1 s, so the restarted 10 s end at 11 s. This wait reaches 10.8 s,
    // past the 10 s at which an unrestarted slow would end, and the next one reaches 11.2 s.
    RunSeconds(9.8);  // the first duration, restarted by the second slow
    EXPECT_FLOAT_EQ(Speed(a), 2);
    RunSeconds(0.4);
    EXPECT_FLOAT_EQ(Speed(a), 4);
    EXPECT_EQ(Count<AgentSlower>(a), 0);
}

TEST_F(EffectsTest, PoisonTicksEveryIntervalUntilItsDurationEnds) {
    WalkingAgent* a = MakeAgent();
    std::vector<double> ticks;
    auto sub1 = a->hit.Subscribe([&](Core::Health::HitInfo) { ticks.push_back(engine->time()); });
    GetOrAddEffect<AgentPoisoning>(a->entity())->Initialize(7, 0, 3, 1, nullptr, nullptr, {}, 1);
    // Bites of 7 are due at 1, 2 and 3 s, 21 damage in all. Running on to 4 s shows that none
    // follows once the duration is over.
    RunSeconds(4.0);
    ASSERT_EQ(ticks.size(), 3u);
    // The tolerance of 0.02 s is a little more than one frame of 1/60 s, so a bite may land one
    // frame late.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ticks[i], i + 1.0, 0.02) << i;
    EXPECT_FLOAT_EQ(a->configuration.currentHealth, 1000 - 21);
    EXPECT_EQ(Count<AgentPoisoning>(a), 0);

    // A second dose half a second in bites at once with its own damage and restarts both.
    ticks.clear();
    GetOrAddEffect<AgentPoisoning>(a->entity())->Initialize(5, 0, 3, 1, nullptr, nullptr, {}, 1);
    RunSeconds(0.5);
    GetOrAddEffect<AgentPoisoning>(a->entity())->Initialize(9, 0, 3, 1, nullptr, nullptr, {}, 1);
    // The first dose has not yet reached its 1 s interval, so this one hit is the new dose biting
    // on arrival.
    ASSERT_EQ(ticks.size(), 1u);
    const double second = engine->time();
    // Had the interval not been restarted, a bite would come after 0.5 s; the next one is expected
    // a full second after the second dose.
    RunSeconds(1.1);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_NEAR(ticks[1], second + 1.0, 0.02);
    // Both hits carry the new damage, 9 + 9 = 18, and the replaced dose of 5 never lands.
    EXPECT_FLOAT_EQ(a->configuration.currentHealth, 1000 - 21 - 18);
}

TEST_F(EffectsTest, RemovingAnAgentEndsItsEffectsAndReturnsTheirVisuals) {
    engine->CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    Template fx("fx", [](Entity& e) { e.AddComponent<Core::Utilities::Poolable>(); });
    // A pooled agent: a removed one goes back to its pool instead of being destroyed, so that
    // it can still be looked at afterwards.
    Template agentTemplate("agent", [](Entity& e) {
        e.layer = 8;
        e.AddComponent<WalkingAgent>();
        e.AddComponent<NavMeshAgent>()->speed = 4;
        e.AddComponent<SphereCollider>()->radius = 0.4f;
        e.AddComponent<Core::Utilities::Poolable>();
    });
    auto* a = Core::Utilities::Poolable::TryGetPoolable<WalkingAgent>(agentTemplate);
    ASSERT_NE(a, nullptr);
    a->configuration.maxHealth = a->configuration.startingHealth = 1000;
    a->configuration.Init();
    GetOrAddEffect<AgentSlower>(a->entity())->Initialize(0, 5, &fx, {0, 2, 0}, 2);
    GetOrAddEffect<AgentPoisoning>(a->entity())->Initialize(1, 0, 5, 1, nullptr, &fx, {}, 1);
    EXPECT_FLOAT_EQ(Speed(a), 0);  // a frost stop
    std::vector<Entity*> visuals;
    // The pointers are collected before removal, while both visuals are still children of the
    // agent. The slow was applied first, so its visual, with a scale of 2, is at index 0.
    for (const auto& child : a->entity().children()) visuals.push_back(child.get());
    ASSERT_EQ(visuals.size(), 2u);
    EXPECT_EQ(visuals[0]->transform().localScale(), glm::vec3(2.0f));

    // The references test false if their entity is destroyed, so the checks after the frame can
    // tell a pooled visual from a deleted one.
    std::vector<Ref<Entity>> held(visuals.begin(), visuals.end());
    a->Remove();
    // Ending at once, gone at the end of the frame.
    EXPECT_EQ(TowerDefense::Agents::FindEffect<AgentSlower>(a->entity()), nullptr);
    EXPECT_EQ(TowerDefense::Agents::FindEffect<AgentPoisoning>(a->entity()), nullptr);
    RunFrames(1);
    EXPECT_EQ(Count<AgentSlower>(a), 0);
    EXPECT_EQ(Count<AgentPoisoning>(a), 0);
    for (const Ref<Entity>& v : held) {
        ASSERT_TRUE(v);
        EXPECT_FALSE(v->activeSelf());  // back in their pool
        // The slow's visual was scaled to 2; it has to return at 1, or its next user would start
        // from the wrong size.
        EXPECT_EQ(v->transform().localScale(), glm::vec3(1.0f));
    }
}

// Covers a death that happens inside Initialize itself, while the effect is still being set up and
// has a visual to hand back.
TEST_F(EffectsTest, ARepoisonThatKillsLeavesNoVisualOnTheAgent) {
    engine->CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    Template fx("fx", [](Entity& e) { e.AddComponent<Core::Utilities::Poolable>(); });
    Template agentTemplate("agent", [](Entity& e) {
        e.AddComponent<WalkingAgent>();
        e.AddComponent<NavMeshAgent>()->speed = 4;
        e.AddComponent<Core::Utilities::Poolable>();
    });
    auto* a = Core::Utilities::Poolable::TryGetPoolable<WalkingAgent>(agentTemplate);
    ASSERT_NE(a, nullptr);
    a->configuration.maxHealth = a->configuration.startingHealth = 10;
    a->configuration.Init();
    // No frame runs between the two doses, so the agent still has its 10 health when the dose of
    // 50 arrives.
    GetOrAddEffect<AgentPoisoning>(a->entity())->Initialize(1, 0, 5, 1, nullptr, &fx, {}, 1);
    // The second dose bites at once, and the bite kills.
    GetOrAddEffect<AgentPoisoning>(a->entity())->Initialize(50, 0, 5, 1, nullptr, &fx, {}, 1);
    ASSERT_TRUE(a->isDead());
    RunFrames(1);
    EXPECT_EQ(Count<AgentPoisoning>(a), 0);
    // A pooled visual may remain a child of the agent, so the check is that it is inactive, not
    // that there are no children.
    for (const auto& child : a->entity().children())
        EXPECT_FALSE(child->activeSelf()) << "a visual stayed out of its pool";
    // The agent is pooled and can be used again; a handler left on removed would carry over into
    // its next life.
    EXPECT_EQ(a->removed.SubscriberCount(), 0u);
}

TEST_F(EffectsTest, ASlowingTowerSlowsAnEnteringAgentForASecond) {
    Template towerTemplate("slow tower", [](Entity& e) {
        auto* range = e.AddComponent<SphereCollider>();
        range->radius = 5;
        range->isTrigger = true;
        auto* targetter = e.AddComponent<TowerDefense::Targetting::Targetter>();
        targetter->attachedCollider = range;
        auto* slow = e.AddComponent<TowerDefense::Affectors::SlowAffector>();
        slow->towerTargetter = targetter;
        slow->slowFactor = 0.25f;
    });
    engine->Instantiate(towerTemplate, {20, 0, 0}, glm::quat(1, 0, 0, 0));
    // The agent stands 3 from the tower, within the range of 5, and two frames give the trigger
    // time to notice it.
    WalkingAgent* a = MakeAgent({20, 0, 3});
    RunFrames(2);
    // The tower's factor of 0.25 turns the speed of 4 into 1.
    EXPECT_FLOAT_EQ(Speed(a), 1);
    // The agent is still in range when its speed returns, so the slow comes from entering and is
    // not held up by staying.
    RunSeconds(1.1);
    EXPECT_FLOAT_EQ(Speed(a), 4);
    a->transform().SetPosition({40, 0, 0});  // leaving afterwards changes nothing
    RunFrames(3);
    EXPECT_FLOAT_EQ(Speed(a), 4);
    EXPECT_EQ(Count<AgentSlower>(a), 0);
}

// One visual template serves every timed effect; each copy shows the look of the effect that
// owns it, changes it when a slow turns into a freeze, and fits its ice round its host.
TEST_F(EffectsTest, EachEffectsVisualShowsWhatItsOwnEffectDoes) {
    using TowerDefense::Effects::StatusEffectLook;
    using TowerDefense::Effects::StatusLook;
    engine->CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    Template fx("StatusEffect", content::BuildStatusEffect);
    WalkingAgent* a = MakeAgent();
    // The ice is fitted to this body, so its numbers matter below: 1 wide, 2 high, with its middle
    // at y = 1.
    auto* body = a->entity().AddComponent<ShapeRenderer>();
    body->size = {1.0f, 2.0f, 1.0f};
    body->offset = {0.0f, 1.0f, 0.0f};

    auto* slow = GetOrAddEffect<AgentSlower>(a->entity());
    slow->Initialize(0.6f, 3, &fx, {}, 1);
    auto* poison = GetOrAddEffect<AgentPoisoning>(a->entity());
    poison->Initialize(1, 0, 3, 1, nullptr, &fx, {}, 1);
    RunFrames(1);
    ASSERT_NE(slow->visual(), nullptr);
    ASSERT_NE(poison->visual(), nullptr);
    const auto* slowLook = slow->visual()->GetComponent<StatusEffectLook>();
    const auto* poisonLook = poison->visual()->GetComponent<StatusEffectLook>();
    EXPECT_EQ(slowLook->shown(), StatusLook::Slowed);
    EXPECT_TRUE(slowLook->slowed->activeSelf());
    EXPECT_FALSE(slowLook->frozen->activeSelf());
    EXPECT_EQ(poisonLook->shown(), StatusLook::Poisoned);

    // This goes to the same slow component, and factor 0 is stronger than 0.6. slowLook is not
    // fetched again, so the checks require the existing visual to change its look.
    slow->Initialize(0.0f, 3, &fx, {}, 1);  // a frost badge strikes the slowed agent
    RunFrames(1);
    EXPECT_EQ(slowLook->shown(), StatusLook::Frozen);
    EXPECT_TRUE(slowLook->frozen->activeSelf());
    EXPECT_FALSE(slowLook->slowed->activeSelf());
    const ShapeRenderer* ice = slowLook->ice.get();
    // The ice is a quarter taller than its host: 2 * 1.25 = 2.5.
    EXPECT_FLOAT_EQ(ice->size.y, 2.0f * 1.25f);
    EXPECT_GT(ice->offset.y, 1.0f);  // a little above the body's middle, drawn over it
    const auto* mark = slowLook->frozen->GetComponent<WorldLabel>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->icon, "statusFrozen");
    // Half the body's width is 0.5, so a larger offset puts the mark outside its side.
    EXPECT_GT(mark->offset.x, 0.5f);  // at the shoulder, beside the face

    // A tower's uplift shows its own look on the same template.
    auto* tower = engine->CreateEntity("tower")->AddComponent<TowerDefense::Towers::Tower>();
    auto* uplift = GetOrAddEffect<TowerDefense::Agents::AgentUplift>(tower->entity());
    uplift->Initialize(20, 3, tower, tower, &fx, {}, 1);
    RunFrames(1);
    ASSERT_NE(uplift->visual(), nullptr);
    EXPECT_EQ(uplift->visual()->GetComponent<StatusEffectLook>()->shown(), StatusLook::Uplift);

    // Back in the pool, a visual shows nothing until its next effect takes it.
    Ref<Entity> held(const_cast<Entity*>(slow->visual()));
    // The effects last 3 s and were applied within a few frames of one another, so 3.2 s outlasts
    // them all and their visuals are free for the next host.
    RunSeconds(3.2);
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->activeSelf());
    EXPECT_EQ(TowerDefense::Effects::StatusLookOf(*held), StatusLook::None);

    // Taken again by an effect of another kind on another host, a copy shows that effect,
    // not the one it served before.
    WalkingAgent* b = MakeAgent();
    auto* later = GetOrAddEffect<AgentPoisoning>(b->entity());
    later->Initialize(1, 0, 3, 1, nullptr, &fx, {}, 1);
    RunFrames(1);
    ASSERT_NE(later->visual(), nullptr);
    EXPECT_EQ(later->visual()->GetComponent<StatusEffectLook>()->shown(), StatusLook::Poisoned);
}

}  // namespace
