/*
 * Checks the timers, list helpers, singletons and object pools that other code builds on. Timers,
 * lists and plain pools are tested as bare objects, while singletons and engine pools run inside
 * an engine, where destruction may take effect only after a frame. Pools keep a list of all their
 * items and a list of idle ones: Get takes the most recently returned idle item or grows the pool,
 * and Return accepts only an item that is out on loan. The pool manager ties each template to such
 * a pool, and Poolable is the way in for taking copies and giving them back.
 */
#include <string>
#include <type_traits>
#include <vector>

#include "foundations/IListExtensions.h"
#include "foundations/Pool.h"
#include "foundations/PoolManager.h"
#include "foundations/Singleton.h"
#include "foundations/Timer.h"
#include "tests/support/fixture.h"

using namespace Core::Utilities;
using Core::Extensions::IListExtensions;

namespace {

// Adds nothing to the engine fixture beyond a suite name of its own; tests that need no engine use
// plain TEST instead.
class FoundationsTest : public mergetd::test::EngineTest {};

// The constructor and SetTime apply the same floor of 0.1 s. SetTime leaves the elapsed time
// alone, so the 0.5 s already counted here exceeds the new duration.
TEST(TimerTest, NonPositiveDurationsBecomeATenthOfASecond) {
    for (float t : {0.0f, -3.0f}) EXPECT_FLOAT_EQ(Timer(t, nullptr).m_Time, 0.1f);
    Timer timer(2, nullptr);
    timer.m_CurrentTime = 0.5f;
    timer.SetTime(0);
    EXPECT_FLOAT_EQ(timer.m_Time, 0.1f);
    EXPECT_FLOAT_EQ(timer.m_CurrentTime, 0.5f);
}

// Tick adds the step and returns true once the duration is reached: 0.6 + 0.6 = 1.2 against 1.
// Nothing resets the timer, so each further tick fires again until its owner drops it.
TEST(TimerTest, PlainTimerKeepsFiringOnceElapsed) {
    int fired = 0;
    Timer timer(1, [&] { ++fired; });
    EXPECT_FALSE(timer.Tick(0.6f));
    EXPECT_TRUE(timer.Tick(0.6f));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer.Tick(0.01f));
    EXPECT_EQ(fired, 2);
    // 1.21 s have been counted against a duration of 1, so the progress is capped at 1.
    EXPECT_FLOAT_EQ(timer.normalizedProgress(), 1.0f);
}

TEST(TimerTest, RepeatingTimerFiresOncePerTickAndDropsTheRest) {
    int fired = 0;
    RepeatingTimer timer(1, [&] { ++fired; });
    EXPECT_FALSE(timer.Tick(2.5f));
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(timer.m_CurrentTime, 0.0f);
    EXPECT_FALSE(timer.Tick(0.9f));
    EXPECT_EQ(fired, 1);
}

TEST_F(FoundationsTest, TimedBehaviourDropsFinishedTimersAndKeepsRepeatingOnes) {
    auto* behaviour = engine->CreateEntity("timed")->AddComponent<TimedBehaviour>();
    int a = 0, b = 0;
    // The behaviour stores plain pointers to these timers, so they have to outlive their time in
    // its list.
    Timer once(1, [&] { ++a; });
    RepeatingTimer again(1, [&] { ++b; });
    behaviour->StartTimer(&once);
    behaviour->StartTimer(&again);
    behaviour->StartTimer(&once);
    EXPECT_EQ(log->Count("Timer already exists!"), 1);
    engine->SetFrameClock(std::make_unique<engine::FixedFrameClock>(1.2));
    // The limit is raised above the 1.2 s frame so that the step is not cut short and one frame is
    // enough to finish both timers of 1 s.
    engine->maximumDeltaTime = 2;
    RunFrames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(behaviour->m_ActiveTimers.size(), 1u);
    EXPECT_EQ(behaviour->m_ActiveTimers[0], &again);
    // A finished timer is set back to zero when it is dropped, so the same object can be started
    // afresh.
    EXPECT_FLOAT_EQ(once.m_CurrentTime, 0.0f);
    behaviour->StopTimer(&again);
    EXPECT_TRUE(behaviour->m_ActiveTimers.empty());
}

TEST(ListExtensionsTest, NextAndPrev) {
    const std::vector<int> three{1, 2, 3};
    const std::vector<int> none;
    struct Case {
        bool next;
        int from;
        bool wrap;
        bool result;
        int to;
    };
    // With three elements, Next from index 2 fails and leaves the index alone without wrap, but
    // moves to 0 with it. Prev mirrors this at index 0, where wrapping leads to 2.
    for (const Case& c : {Case{true, 2, false, false, 2}, Case{true, 2, true, true, 0},
                          Case{true, 0, false, true, 1}, Case{false, 0, false, false, 0},
                          Case{false, 0, true, true, 2}, Case{false, 2, false, true, 1}}) {
        int i = c.from;
        const bool r = c.next ? IListExtensions::Next(three, i, c.wrap)
                              : IListExtensions::Prev(three, i, c.wrap);
        EXPECT_EQ(r, c.result) << c.next << c.from << c.wrap;
        EXPECT_EQ(i, c.to) << c.next << c.from << c.wrap;
    }
    // An empty list has nowhere to go even with wrap on, so both calls return false and leave the
    // index as it was, out of range or not.
    int i = 5;
    EXPECT_FALSE(IListExtensions::Next(none, i, true));
    EXPECT_FALSE(IListExtensions::Prev(none, i, true));
    EXPECT_EQ(i, 5);
}

// Select subtracts its way along the weights: 2, 3 and 5 have running totals of 2, 5 and 10. A
// draw of 4 is past 2 but below 5 and picks index 1, while a draw equal to a total, such as 5,
// belongs to the next element.
TEST(ListExtensionsTest, WeightedSelectionWalksTheWeights) {
    const std::vector<int> weights{2, 3, 5};
    auto w = [](int x) { return x; };
    EXPECT_EQ((IListExtensions::Select<int, int>(weights, 4, w)), 1);
    EXPECT_EQ((IListExtensions::Select<int, int>(weights, 5, w)), 2);
    EXPECT_EQ((IListExtensions::Select<int, int>(weights, 0, w)), 0);
    // Many draws land on every element and nowhere else.
    std::vector<int> hits(3);
    // The rarest element has a 2 in 10 chance, so missing it in 300 draws is practically
    // impossible. An index past the end would write outside hits.
    for (int n = 0; n < 300; ++n) ++hits[IListExtensions::WeightedSelectionIndex(weights, 10, w)];
    for (int h : hits) EXPECT_GT(h, 0);
    for (int n = 0; n < 300; ++n)
        EXPECT_LT(IListExtensions::WeightedSelectionIndex(weights, 10.0f, w), 3);
}

TEST(ListExtensionsTest, WeightedSelectionErrorsCarryTheirExactMessages) {
    const std::vector<int> weights{1, 1};
    const std::vector<int> none;
    auto w = [](int x) { return x; };
    // Turns a throwing call into its message, and a call that does not throw into a text that
    // matches none of the expected ones.
    auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { IListExtensions::WeightedSelectionIndex(weights, 0, w); }),
              "WeightSum should be a positive value");
    EXPECT_EQ(message([&] { IListExtensions::WeightedSelectionIndex(weights, 0.0f, w); }),
              "WeightSum should be a positive value");
    EXPECT_EQ(message([&] { IListExtensions::WeightedSelectionIndex(none, 3, w); }),
              "Cannot perform selection on an empty collection");
    // The weights add up to 2 and valid draws stop short of that, so a draw of 2 runs off the end
    // of the list.
    EXPECT_EQ(message([&] { IListExtensions::Select<int, int>(weights, 2, w); }),
              "Weighted selection exceeded indexable range. Is your weightSum correct?");
    try {
        IListExtensions::WeightedSelectionIndex(weights, -1, w);
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.paramName(), "weightSum");
    }
}

// Shuffle returns a new list, so sorting the result and comparing it with the ordered input shows
// that no element was lost or repeated. The new order itself is left unchecked, since a shuffle
// may return any order.
TEST(ListExtensionsTest, ShuffleKeepsTheElementsAndTheInput) {
    EXPECT_TRUE(IListExtensions::Shuffle(std::vector<int>{}).empty());
    EXPECT_EQ(IListExtensions::Shuffle(std::vector<int>{7}), std::vector<int>{7});
    const std::vector<int> input{1, 2, 3, 4, 5, 6};
    std::vector<int> out = IListExtensions::Shuffle(input);
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, input);
}

// ------------------------------------------------------------------ singletons

struct Solo : Singleton<Solo> {
    bool setUp = false;
    // The base step has to be called from an override, because it is what claims the instance or
    // marks this object as a duplicate.
    void OnCreate() override {
        Singleton<Solo>::OnCreate();
        setUp = true;  // a duplicate still finishes its creation step
    }
};

TEST_F(FoundationsTest, FirstSingletonWinsAndDuplicatesRemoveThemselves) {
    auto* first = engine->CreateEntity("a")->AddComponent<Solo>();
    // Held through a Ref because the duplicate is still alive right after its creation and is gone
    // only after the next frame.
    engine::Ref<Solo> second(engine->CreateEntity("b")->AddComponent<Solo>());
    EXPECT_EQ(Solo::instance.get(), first);
    EXPECT_TRUE(second->setUp);
    RunFrames(1);
    EXPECT_FALSE(second);
    // Destroying the holder must also clear the static instance, or it would go on naming an
    // object that no longer exists.
    engine->Destroy(&first->entity());
    RunFrames(1);
    EXPECT_FALSE(Solo::instanceExists());
}

// ------------------------------------------------------------------ pools

TEST(PoolTest, GrowsOnDemandAndHandsOutLastReturnedFirst) {
    // The factory numbers its items, so each value shows when the item was made: the first Get
    // grows the pool to hold 1, the second adds 2.
    int made = 0;
    Pool<int> pool([&] { return ++made; });
    EXPECT_EQ(pool.Get(), 1);
    EXPECT_EQ(pool.all().size(), 1u);
    EXPECT_EQ(pool.available().size(), 0u);
    const int b = pool.Get();
    // Returned in the order 1, 2, so the idle list works as a stack and gives back 2 before 1.
    pool.Return(1);
    pool.Return(b);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), 1);
}

TEST(PoolTest, MisuseFailsWithItsMessage) {
    EXPECT_THROW(Pool<int>(Pool<int>::Factory{}), ArgumentNullException);
    // The pool is filled with one item, a 4, which is idle and never lent out. Returning it is
    // refused with the same message as for a foreign item.
    Pool<int> pool([] { return 4; }, 1);
    try {
        pool.Return(4);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Trying to return an item to a pool that does not contain it: 4, Pool");
    }
    // A factory that yields null must not put an empty item into the pool, so Get throws instead
    // of returning it.
    Pool<engine::Entity*> empty([]() -> engine::Entity* { return nullptr; });
    try {
        empty.Get();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to grow pool");
    }
}

// Three items exist and two are out. The callback runs for those two alone, and afterwards all
// three are idle.
TEST(PoolTest, ReturnAllReturnsOnlyItemsInUse) {
    int made = 0;
    Pool<int> pool([&] { return ++made; }, 3);
    pool.Get();
    pool.Get();
    int seen = 0;
    pool.ReturnAll([&](int) { ++seen; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(pool.available().size(), 3u);
}

struct Bullet : engine::Component {
    int activations = 0;
    void OnActivate() override { ++activations; }
};

TEST_F(FoundationsTest, PoolManagerPoolsPoolableTemplatesAndCreatesOthers) {
    engine::Template shot("Shot", [](engine::Entity& e) {
        e.AddComponent<Poolable>()->initialPoolCapacity = 3;
        e.AddComponent<Bullet>();
    });
    engine::Template rock("Rock", [](engine::Entity& e) { e.AddComponent<Bullet>(); });
    auto* manager = engine->CreateEntity("Pools")->AddComponent<PoolManager>();
    // The template's prototype component is the key: the list names it, and the same component
    // finds the pool later.
    manager->poolables.push_back(shot.GetPrototypeComponent<Poolable>());
    RunFrames(1);
    auto* pool = manager->GetAutoComponentTemplatePool(shot.GetPrototypeComponent<Poolable>());
    EXPECT_EQ(pool->all().size(), 3u);
    for (const engine::Ref<Poolable>& p : pool->all()) EXPECT_FALSE(p->entity().activeSelf());

    engine::Entity* a = Poolable::TryGetPoolable(shot);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->GetComponent<Poolable>()->pool, pool);
    Poolable::TryPool(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(Poolable::TryGetPoolable(shot), a);  // the most recently returned copy

    // Not poolable: a fresh copy every time, destroyed when "pooled".
    engine::Entity* r1 = Poolable::TryGetPoolable(rock);
    engine::Entity* r2 = Poolable::TryGetPoolable(rock);
    EXPECT_NE(r1, r2);
    engine::Ref<engine::Entity> gone(r1);
    Poolable::TryPool(r1);
    RunFrames(1);
    EXPECT_FALSE(gone);

    // A copy destroyed outright leaves its pool instead of dangling in it.
    engine::Entity* doomed = Poolable::TryGetPoolable(shot);
    const size_t before = pool->all().size();
    engine->Destroy(doomed);
    RunFrames(1);
    EXPECT_EQ(pool->all().size(), before - 1);
    // Two copies are left and one of them is still out, so the first request takes the idle one
    // and the other three make the pool grow.
    for (int i = 0; i < 4; ++i) EXPECT_NE(Poolable::TryGetPoolable(shot), nullptr);

    // A template not listed gets its pool, with its own capacity, on first request.
    engine::Template other(
        "Other", [](engine::Entity& e) { e.AddComponent<Poolable>()->initialPoolCapacity = 2; });
    // This request creates the pool with two copies and takes one of them, so the total stays at
    // 2.
    manager->GetPoolable(other.GetPrototypeComponent<Poolable>());
    EXPECT_EQ(manager->GetAutoComponentTemplatePool(other.GetPrototypeComponent<Poolable>())
                  ->all()
                  .size(),
              2u);
}

TEST_F(FoundationsTest, PoolsHandOutOnlyCopiesThatWillStillBeThere) {
    engine::Template shot(
        "Shot", [](engine::Entity& e) { e.AddComponent<Poolable>()->initialPoolCapacity = 2; });
    auto* manager = engine->CreateEntity("Pools")->AddComponent<PoolManager>();
    manager->poolables.push_back(shot.GetPrototypeComponent<Poolable>());
    RunFrames(1);
    auto* pool = manager->GetAutoComponentTemplatePool(shot.GetPrototypeComponent<Poolable>());
    ASSERT_EQ(pool->available().size(), 2u);

    // An idle copy whose destruction is requested is not handed out in its last frame, and an
    // idle copy destroyed outright is dropped rather than walked.
    engine::Entity* doomed = &pool->available().back()->entity();
    // The doomed copy is at the back of the idle list, where the next request looks first. The one
    // at the front is destroyed too, so the pool has to make a new copy, and that is the only one
    // left after the frame.
    engine->Destroy(doomed);
    engine->DestroyImmediate(&pool->available().front()->entity());
    engine::Entity* got = Poolable::TryGetPoolable(shot);
    EXPECT_NE(got, doomed);
    EXPECT_FALSE(got->IsDestroyRequested());
    RunFrames(1);
    EXPECT_EQ(pool->all().size(), 1u);
    for (const engine::Ref<Poolable>& p : pool->all()) EXPECT_TRUE(p);

    // A copy moved out of the pool manager's tree outlives its pool: pooling it later destroys
    // it instead of reaching into the freed pool.
    got->transform().SetParent(nullptr, false);
    engine::Ref<engine::Entity> survivor(got);
    engine->Destroy(&manager->entity());
    RunFrames(1);
    ASSERT_TRUE(survivor);
    EXPECT_EQ(got->GetComponent<Poolable>()->pool, nullptr);
    Poolable::TryPool(got);
    RunFrames(1);
    EXPECT_FALSE(survivor);
}

// Engine pools check a return by each copy's identity, not by walking their lists: the checks
// must still refuse what is not theirs to take back.
TEST_F(FoundationsTest, AnEnginePoolTakesBackOnlyTheCopiesItLentOut) {
    auto make = [this](const char* name) {
        // The returned factory keeps only the name's pointer, which is fine for the string
        // literals passed below.
        return [this, name]() -> engine::Ref<Poolable> {
            return engine->CreateEntity(name)->AddComponent<Poolable>();
        };
    };
    ComponentPool<Poolable> pool(make("a"), nullptr, 3);
    ComponentPool<Poolable> other(make("b"), nullptr, 1);
    engine::Ref<Poolable> lent = pool.Get();
    engine::Ref<Poolable> second = pool.Get();
    EXPECT_THROW(other.Return(lent), InvalidOperationException) << "another pool's copy";
    EXPECT_THROW(pool.Return(other.all().front()), InvalidOperationException) << "an idle copy";
    pool.Return(lent);
    EXPECT_FALSE(lent->entity().activeSelf());
    EXPECT_THROW(pool.Return(lent), InvalidOperationException) << "returned twice";
    // This Get lends the copy out again, which is why ReturnAll finds one item in use further
    // down.
    EXPECT_EQ(pool.Get(), lent) << "the most recently returned copy first";

    // A lent copy destroyed outright reads null: nothing to take back, and the pool drops it.
    engine->DestroyImmediate(&second->entity());
    EXPECT_THROW(pool.Return(second), InvalidOperationException);
    // Three copies were made and one was destroyed, so two remain: the one lent out again and one
    // that was never taken.
    EXPECT_EQ(pool.all().size(), 2u);
    int inUse = 0;
    pool.ReturnAll([&](const engine::Ref<Poolable>&) { ++inUse; });
    EXPECT_EQ(inUse, 1);
    EXPECT_EQ(pool.available().size(), 2u);
}

TEST(PoolTest, EnginePoolsHoldReferences) {
    // Checked when the test is compiled. The pools have to store Refs, because a Ref reads null
    // once its object is destroyed, and that is how dead copies are noticed and dropped.
    static_assert(std::is_same_v<ComponentPool<Poolable>::Base, Pool<engine::Ref<Poolable>>>);
    static_assert(std::is_same_v<EntityPool::Base, Pool<engine::Ref<engine::Entity>>>);
}

}  // namespace
