/*
 * Exercises the engine core: component hooks, references, events, delayed calls, scenes and
 * transforms. Recorder components write each hook they receive into one shared trace, and the
 * tests step frames by hand and compare the whole list, so a missing, extra or misplaced hook
 * fails alike. The trace is cleared between steps to keep each expectation short. Destroy takes
 * effect at the end of a frame, which is why a frame runs before its results are checked, while
 * DestroyImmediate acts at once.
 */
#include "platform/core/engine.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/template.h"
#include "tests/support/fixture.h"
#include "tests/support/trace.h"

using namespace engine;

namespace {

// Notes every hook as "tag:hook" in the shared trace. Tests with several recorders give each its
// own tag, since the trace is one list for all of them.
class Recorder : public Component {
public:
    std::string tag = "r";
    void Note(const char* what) { mergetd::test::NoteTrace(tag + ":" + what); }
    void OnCreate() override { Note("create"); }
    void OnActivate() override { Note("activate"); }
    void OnBeforeFirstTick() override { Note("first"); }
    void OnTick() override { Note("tick"); }
    void OnLateTick() override { Note("late"); }
    void OnDeactivate() override { Note("deactivate"); }
    void OnDestroy() override { Note("destroy"); }
};

// Creates a recorder on a new entity during its own first tick.
class Spawner : public Component {
public:
    // OnTick comes every frame; without this flag each frame would add another copy and the
    // expected trace would not hold.
    bool spawned = false;
    // Borrowed, not owned. The first tick dereferences it, so it must be set before a frame runs
    // and its template must still exist then.
    const Template* what = nullptr;
    void OnTick() override {
        if (spawned) return;
        spawned = true;
        Engine::instance().Instantiate(*what);
    }
};

class HookTest : public mergetd::test::TraceTest {};

TEST_F(HookTest, HookOrderForEntitiesCreatedBeforeAndDuringAFrame) {
    Template t("thing", [](Entity& e) { e.AddComponent<Recorder>()->tag = "a"; });
    Entity* a = engine->Instantiate(t);
    Template late("late", [](Entity& e) { e.AddComponent<Recorder>()->tag = "late"; });
    engine->CreateEntity("spawner")->AddComponent<Spawner>()->what = &late;
    EXPECT_EQ(trace, (std::vector<std::string>{"a:create", "a:activate"}));
    RunFrames(2);
    // The first frame gives a:first and a:tick, then the spawner's tick makes "late", whose create
    // and activate run on the spot. It gets neither tick nor late tick in that frame: late:first
    // comes after a:late, at the start of the second frame, and from there both entities run side
    // by side.
    EXPECT_EQ(trace,
              (std::vector<std::string>{"a:create", "a:activate", "a:first", "a:tick",
                                        "late:create", "late:activate", "a:late", "late:first",
                                        "a:tick", "late:tick", "a:late", "late:late"}));
    trace.clear();
    a->SetActive(false);
    engine->Destroy(a);
    // Deactivation is noted at once, but the destroy hook waits for the end of the next frame,
    // after late:late. Destroying an entity that is already inactive adds no second deactivate.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:deactivate"}));
    RunFrames(1);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"a:deactivate", "late:tick", "late:late", "a:destroy"}));
}

TEST_F(HookTest, InactiveTemplateRootRunsNoHooksUntilActivated) {
    Template t("off", [](Entity& e) {
        e.AddComponent<Recorder>();
        // Switched off while still being built, so even the create hook is held back until the
        // activation below, which then runs create and activate before SetActive returns.
        e.SetActive(false);
    });
    Entity* e = engine->Instantiate(t);
    RunFrames(1);
    EXPECT_TRUE(trace.empty());
    e->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"r:create", "r:activate"}));
    // The prototype is inert: reading it runs nothing.
    trace.clear();
    EXPECT_NE(t.GetPrototypeComponent<Recorder>(), nullptr);
    RunFrames(1);
    // One set of hooks, from the instance alone. Had reading the prototype woken its own recorder,
    // its entries would appear here too.
    EXPECT_EQ(trace, (std::vector<std::string>{"r:first", "r:tick", "r:late"}));
}

TEST_F(HookTest, DisablingAComponentStopsItsTicks) {
    auto* r = engine->CreateEntity("e")->AddComponent<Recorder>();
    RunFrames(1);
    trace.clear();
    r->SetEnabled(false);
    RunFrames(2);
    // The deactivate comes from SetEnabled itself; the two frames after it add nothing.
    EXPECT_EQ(trace, (std::vector<std::string>{"r:deactivate"}));
}


// A paused hook is skipped while the component stays active, the pause outlives a
// deactivation, and only the hooks named are paused.
TEST_F(HookTest, PausedHooksAreSkippedUntilResumed) {
    Entity* e = engine->CreateEntity("e");
    auto* r = e->AddComponent<Recorder>();
    RunFrames(1);
    trace.clear();
    r->SetHooksPaused(kHookTick, true);
    RunFrames(1);
    // No deactivate is noted, which shows that pausing a hook is not the same as disabling the
    // component.
    EXPECT_EQ(trace, (std::vector<std::string>{"r:late"}));
    trace.clear();
    e->SetActive(false);
    e->SetActive(true);
    RunFrames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"r:deactivate", "r:activate", "r:late"}));
    trace.clear();
    r->SetHooksPaused(kHookTick | kHookLateTick, false);
    r->SetHooksPaused(kHookTick, false);  // already running: no second registration
    RunFrames(1);
    // A second registration would show as a repeated r:tick in this single frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"r:tick", "r:late"}));
    trace.clear();
    r->SetHooksPaused(kHookTick | kHookLateTick, true);
    e->SetActive(false);
    r->SetHooksPaused(kHookLateTick, false);  // resumed while inactive: back on activation
    e->SetActive(true);
    RunFrames(1);
    // Both hooks were paused and only the late tick was resumed, so the tick stays silent even
    // though the component was activated anew.
    EXPECT_EQ(trace, (std::vector<std::string>{"r:deactivate", "r:activate", "r:late"}));
}
TEST_F(HookTest, DeactivatingAParentDeactivatesItsSubtree) {
    Entity* root = engine->CreateEntity("root");
    Entity* child = root->CreateChild("child");
    child->AddComponent<Recorder>()->tag = "c";
    // Drops what adding the component noted, so that the exact list below holds the deactivation
    // alone.
    trace.clear();
    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag is untouched by its parent. That is what lets the child come back by
    // itself when the root is switched on again.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(trace, (std::vector<std::string>{"c:deactivate"}));
    root->SetActive(true);
    EXPECT_EQ(trace.back(), "c:activate");
}

TEST_F(HookTest, ReferenceReadsNullOnlyAfterTheEndOfTheFrame) {
    Entity* e = engine->CreateEntity("victim");
    Ref<Entity> ref(e);
    Ref<Recorder> cref(e->AddComponent<Recorder>());
    engine->Destroy(e);
    // Destroy only marks the entity. Until the frame ends the reference still reads as alive, and
    // IsDestroyRequested is the way to tell that it is going.
    EXPECT_TRUE(ref);
    EXPECT_TRUE(e->IsDestroyRequested());
    RunFrames(1);
    EXPECT_FALSE(ref);
    // A reference to a component dies together with the entity that carries it.
    EXPECT_FALSE(cref);
    EXPECT_EQ(ref.get(), nullptr);
}

// A reference never turns into a raw pointer by itself, and reaching through a dead one stops a
// debug build at the access instead of running on.
static_assert(!std::is_convertible_v<Ref<Entity>, Entity*>);
// Together the two conditions describe an explicit conversion: if (ref) compiles, but passing a
// Ref where a bool is expected does not.
static_assert(std::is_constructible_v<bool, Ref<Entity>> &&
              !std::is_convertible_v<Ref<Entity>, bool>);

TEST_F(HookTest, ReferenceComparesWithPointersAndStopsOnDeadAccessInDebugBuilds) {
    Entity* e = engine->CreateEntity("target");
    Ref<Entity> ref(e);
    EXPECT_TRUE(ref == e);
    EXPECT_FALSE(ref != e);
    engine->DestroyImmediate(e);
    EXPECT_TRUE(ref == nullptr);
    // Tells a reference whose target has died from one that never had a target; both compare equal
    // to nullptr.
    EXPECT_TRUE(ref.wasSet());
#ifndef NDEBUG
    // The threadsafe style runs each death test in a freshly started process instead of continuing
    // from a fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)ref->name, "null or dead reference");
    // A reference that was never set stops with the same message as one whose target died.
    EXPECT_DEATH((void)(*Ref<Entity>()).name, "null or dead reference");
#endif
}

TEST_F(HookTest, InstanceIdsAreUnique) {
    Entity* a = engine->CreateEntity("a");
    Entity* b = engine->CreateEntity("b");
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    const int id = a->GetInstanceID();
    engine->DestroyImmediate(a);
    // The new entity is made after the first is gone, so this also rules out handing a freed id to
    // a later object.
    EXPECT_NE(engine->CreateEntity("c")->GetInstanceID(), id);
}

// The fixture's leak check: what it names and what it leaves alone.
struct Loose : Object {};

TEST_F(HookTest, LeakCheckNamesObjectsThatOutliveTheEngineButNotAuthoredData) {
    // Serves as the starting mark: the report below covers objects made from this id on, not those
    // of the fixture.
    const int first = Object::NextInstanceID();
    Template shot("Shot", [](Entity& e) { e.AddComponent<Recorder>(); });
    // Makes sure the prototype and its recorder exist while the next check runs; they must still
    // be left out of the report.
    ASSERT_NE(shot.GetPrototypeComponent<Recorder>(), nullptr);
    EXPECT_EQ(mergetd::test::DescribeObjectsMadeSince(first), "");

    auto stray = std::make_unique<Loose>();
    stray->name = "stray";
    // A reported object is given by its name followed by its type in parentheses.
    EXPECT_THAT(mergetd::test::DescribeObjectsMadeSince(first),
                ::testing::HasSubstr("stray (" + std::string("(anonymous namespace)::Loose)")));
    stray.reset();
    EXPECT_EQ(mergetd::test::DescribeObjectsMadeSince(first), "");
}

// ------------------------------------------------------------------ events

struct Listener : Component {
    int calls = 0;
    int sum = 0;
    void OnValue(int v) {
        ++calls;
        sum += v;
    }
};

TEST_F(HookTest, ExactHandlersAddedTwiceRunTwiceAndDestroyedSubscribersAreSkipped) {
    Event<int> ev;
    auto* a = engine->CreateEntity("a")->AddComponent<Listener>();
    auto* b = engine->CreateEntity("b")->AddComponent<Listener>();
    ev.AddHandler(a, &Listener::OnValue);
    ev.AddHandler(a, &Listener::OnValue);
    ev.AddHandler(b, &Listener::OnValue);
    ev.Raise(2);
    EXPECT_EQ(a->calls, 2);
    // Takes off one of the two registrations. The next raise therefore reaches a once, from 2
    // calls to 3, and b for the second time.
    ev.RemoveHandler(a, &Listener::OnValue);
    ev.Raise(1);
    EXPECT_EQ(a->calls, 3);
    EXPECT_EQ(b->calls, 2);
    Ref<Listener> aref(a);
    // One registration of a is deliberately left in the event, so the raise after the destruction
    // meets a handler whose object is gone.
    engine->Destroy(&a->entity());
    RunFrames(1);
    ASSERT_FALSE(aref);
    ev.Raise(1);  // must not touch the freed listener
    EXPECT_EQ(b->calls, 3);
}

// A listener whose every copy lives at one address, as recycled effect memory often does.
struct ReusedListener : Component {
    // Ignores the size asked for and always answers the same buffer, so at most one instance may
    // live at a time. The matching delete has nothing to release.
    static void* operator new(std::size_t) { return s_Memory; }
    static void operator delete(void*) {}
    // Aligned for any ordinary type, because a plain byte array alone promises no more than byte
    // alignment.
    alignas(std::max_align_t) static inline unsigned char s_Memory[4096];
    int calls = 0;
    void OnValue(int) { ++calls; }
};

TEST_F(HookTest, RemovingAnExactHandlerLeavesAGoneObjectsHandlerAtTheSameAddressAlone) {
    // Since operator new does not look at the size, this is what stops the class from outgrowing
    // its buffer.
    static_assert(sizeof(ReusedListener) <= sizeof(ReusedListener::s_Memory));
    Event<int> ev;
    auto* first = engine->CreateEntity("first")->AddComponent<ReusedListener>();
    ev.AddHandler(first, &ReusedListener::OnValue);  // never removed: its object just goes
    engine->Destroy(&first->entity());
    RunFrames(1);
    auto* second = engine->CreateEntity("second")->AddComponent<ReusedListener>();
    // The premise of the test: with different addresses the two handlers could be told apart by
    // pointer alone and nothing would be proved.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    ev.AddHandler(second, &ReusedListener::OnValue);
    ev.RemoveHandler(second, &ReusedListener::OnValue);
    ev.Raise(1);
    // The event now holds two handlers with equal pointer and method. If the removal took the one
    // of the gone object, the living one would stay and this would read 1.
    EXPECT_EQ(second->calls, 0);
}

// A listener that holds its token as a member, as components do.
struct TokenListener : Component {
    int calls = 0;
    // Destroyed along with the component, which ends the subscription without any explicit call.
    Subscription sub;
    void OnValue(int) { ++calls; }
};

TEST_F(HookTest, TokensUnsubscribeWhenDroppedMovedOrOutlivedByEitherSide) {
    Event<int> ev;
    auto* a = engine->CreateEntity("a")->AddComponent<TokenListener>();
    a->sub = ev.Subscribe(a, &TokenListener::OnValue);
    int free = 0;
    Subscription freeSub = ev.Subscribe([&](int) { ++free; });
    EXPECT_TRUE(freeSub.Connected());
    ev.Raise(1);
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(free, 1);

    // Moving the token keeps one subscription; assigning over a token drops the old one.
    Subscription moved = std::move(freeSub);
    // Reading the token after the move is intended: a moved-from token must report that it is no
    // longer connected.
    EXPECT_FALSE(freeSub.Connected());
    moved = ev.Subscribe([&](int) { free += 10; });
    ev.Raise(1);
    // The first raise left 1 and the new handler adds 10. A result of 12 would mean that the
    // handler replaced by the assignment had still run.
    EXPECT_EQ(free, 11);
    EXPECT_EQ(ev.SubscriberCount(), 2u);

    // Destroying the listener drops its token with it: the event forgets the handler.
    engine->DestroyImmediate(&a->entity());
    // What remains is the handler held by the moved token.
    EXPECT_EQ(ev.SubscriberCount(), 1u);

    // A token that outlives its event does nothing when it goes.
    auto* b = engine->CreateEntity("b")->AddComponent<TokenListener>();
    {
        Event<int> shortLived;
        b->sub = shortLived.Subscribe(b, &TokenListener::OnValue);
        shortLived.Raise(3);
    }
    EXPECT_EQ(b->calls, 1);
    // The event went out of scope first, so the token must notice this, and the Reset below must
    // not reach for the event.
    EXPECT_FALSE(b->sub.Connected());
    b->sub.Reset();
    moved.Reset();
    EXPECT_FALSE(ev.HasSubscribers());
}

TEST_F(HookTest, RaisingWorksOnASnapshot) {
    Event<> ev;
    int later = 0;
    Subscription self, added;
    self = ev.Subscribe([&] {
        added = ev.Subscribe([&] { ++later; });
        self.Reset();
    });
    ev.Raise();
    // The handler added during the raise is not in the list being walked, so it has to wait for
    // the next raise.
    EXPECT_EQ(later, 0);
    ev.Raise();
    // The first handler dropped its own token, so the second raise runs only the added one. Had it
    // stayed, it would have subscribed yet again.
    EXPECT_EQ(later, 1);
    EXPECT_EQ(ev.SubscriberCount(), 1u);
}

TEST_F(HookTest, HandlersRemovedDuringARaiseStillRunInItButNotAfter) {
    Event<int> ev;
    std::vector<std::string> seen;
    // Declared ahead of the first handler so that the lambda can capture it by reference, though
    // it is filled only afterwards.
    Subscription second;
    Subscription first = ev.Subscribe([&](int depth) {
        seen.push_back("first" + std::to_string(depth));
        second.Reset();
        if (depth == 0) ev.Raise(1);  // a nested raise sees the removal
    });
    second = ev.Subscribe([&](int depth) { seen.push_back("second" + std::to_string(depth)); });
    ev.Raise(0);
    // The outer raise took its list while both handlers were present. The first removes the second
    // and raises again; the nested raise takes a new list and runs only "first1". Back in the
    // outer raise, the old list still holds the second handler, hence "second0" at the end.
    EXPECT_EQ(seen, (std::vector<std::string>{"first0", "first1", "second0"}));
    EXPECT_EQ(ev.SubscriberCount(), 1u);
    seen.clear();
    ev.Raise(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"first5"}));
}

// ------------------------------------------------------------------ delayed calls

struct Delayed : Component {
    int fired = 0;
    // Game time of the last firing; -1 means it has not fired.
    double at = -1;
    void Fire() {
        ++fired;
        at = Time::time();
    }
};

TEST_F(HookTest, DelayedCallsFollowTheTimeScaleAndDieWithTheirComponent) {
    auto* d = engine->CreateEntity("d")->AddComponent<Delayed>();
    engine->Invoke(d, "Fire", &Delayed::Fire, 1.0f);
    EXPECT_TRUE(engine->IsInvoking(d, "Fire"));
    RunSeconds(0.5);
    engine->SetTimeScale(0);
    RunFrames(120);  // paused: two real seconds do not count
    EXPECT_EQ(d->fired, 0);
    engine->SetTimeScale(2);
    // Half a second passed before the pause, so these 14 frames bring the total to 0.9667 s, just
    // short of the delay of 1 s.
    RunFrames(14);  // 14 frames at twice the speed = 0.4667 s
    EXPECT_EQ(d->fired, 0);
    // The first of these lands on 1.0 s, where rounding could decide either way; the second
    // reaches 1.0333 s and settles it.
    RunFrames(2);
    EXPECT_EQ(d->fired, 1);
    EXPECT_GE(d->at, 1.0);

    engine->Invoke(d, "Fire", &Delayed::Fire, 1.0f);
    // A pending call is found by its component and name together, so the same name is used as in
    // Invoke.
    engine->CancelInvoke(d, "Fire");
    RunSeconds(2);
    EXPECT_EQ(d->fired, 1);

    engine->Invoke(d, "Fire", &Delayed::Fire, 0.5f);
    engine->Destroy(&d->entity());
    RunSeconds(1);  // the component is gone; the call must not run
    EXPECT_EQ(engine->entityCount(), 0u);
}

// ------------------------------------------------------------------ scenes

struct Marker : Component {};

TEST_F(HookTest, SceneLoadReplacesTheSceneButKeepsSurvivors) {
    engine->RegisterScene("One", [](Scene&) {
        Engine::instance().CreateEntity("one-thing");
        Engine::instance().CreateEntity("keeper")->AddComponent<Marker>();
    });
    engine->RegisterScene("Two", [](Scene&) { Engine::instance().CreateEntity("two-thing"); });
    engine->LoadScene("One");
    EXPECT_EQ(engine->activeSceneName(), "One");
    Entity* keeper = engine->Find("keeper");
    ASSERT_NE(keeper, nullptr);
    // Marks the entity to outlive the next load; "one-thing" has no such mark and goes with its
    // scene.
    keeper->DontDestroyOnLoad();
    // Held as a Ref because the entity is freed by the load, after which a raw pointer could not
    // be tested.
    Ref<Entity> one(engine->Find("one-thing"));
    engine->LoadScene("Two");
    EXPECT_EQ(engine->activeSceneName(), "Two");
    EXPECT_FALSE(one);
    EXPECT_NE(engine->Find("keeper"), nullptr);
    EXPECT_NE(engine->Find("two-thing"), nullptr);
    EXPECT_THROW(engine->LoadScene("Nowhere"), std::invalid_argument);
}

TEST_F(HookTest, LoadInsideAFrameHappensAtTheEndOfThatFrame) {
    struct Loader : Component {
        // The load is asked for from inside a component of the scene being replaced. Carrying it
        // out at once would destroy that component while its OnTick is still running.
        void OnTick() override { Engine::instance().LoadScene("B"); }
    };
    engine->RegisterScene(
        "A", [](Scene&) { Engine::instance().CreateEntity("a")->AddComponent<Loader>(); });
    engine->RegisterScene("B", [](Scene&) { Engine::instance().CreateEntity("b"); });
    engine->LoadScene("A");
    RunFrames(1);
    EXPECT_EQ(engine->activeSceneName(), "B");
}

TEST_F(HookTest, BackgroundLoadReportsProgressAndActivatesOnlyWhenAllowed) {
    engine->RegisterScene("Next", [](Scene&) {
        Engine::instance().CreateEntity("n")->AddComponent<Recorder>()->tag = "n";
    });
    auto op = engine->LoadSceneAsync("Next");
    // Set before any frame runs, so that the load cannot finish and switch scenes by itself.
    op->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    RunFrames(5);
    // Progress stops at 0.9 while activation is held back; the last tenth stands for the
    // activation itself.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(engine->activeSceneName(), "Next");
    EXPECT_TRUE(trace.empty());  // built but held: no hooks yet
    op->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine->activeSceneName(), "Next");
    // The allowed frame ends with create and activate only. The new scene's first tick belongs to
    // the following frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"n:create", "n:activate"}));
}

// ------------------------------------------------------------------ transforms

TEST_F(HookTest, TransformsComposeAndKeepWorldPoseWhenReparented) {
    Entity* parent = engine->CreateEntity("p");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    Entity* child = engine->CreateEntity("c");
    child->transform().SetPosition({10, 0, 5});
    // Reparenting keeps the world pose by default, so the local position is recalculated under the
    // turned parent. Its length is still 5, the distance from (10, 0, 0) to (10, 0, 5).
    child->transform().SetParent(&parent->transform());
    EXPECT_NEAR(child->transform().position().z, 5.0f, 1e-4);
    EXPECT_NEAR(glm::length(child->transform().localPosition()), 5.0f, 1e-4);
    parent->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(child->transform().position().z, 5.0f, 1e-4);
    // Moving the parent from x = 10 to 0 carries the child along by -10, from x = 10 to 0, while z
    // stays at 5.
    EXPECT_NEAR(child->transform().position().x, -10.0f + 10.0f, 1e-4);

    Entity* looker = engine->CreateEntity("l");
    looker->transform().LookAt({0, 0, -3});
    EXPECT_NEAR(looker->transform().forward().z, -1.0f, 1e-5);
}

// The position may be answered without the full matrix; it must be the matrix's own figure to
// the bit (replays depend on it) and never outlive a move of any ancestor.
TEST_F(HookTest, PositionMatchesTheWorldMatrixExactlyThroughAncestorMoves) {
    Entity* root = engine->CreateEntity("root");
    Entity* mid = engine->CreateEntity("mid");
    Entity* tip = engine->CreateEntity("tip");
    // With false the local values are kept as they are instead of being recalculated to hold the
    // world pose.
    mid->transform().SetParent(&root->transform(), false);
    tip->transform().SetParent(&mid->transform(), false);
    // Uneven scale and slanted angles make rounding matter, so a shortcut that calculates in a
    // different order than the matrix would show up in the exact comparison.
    root->transform().SetLocalScale({1.5f, 0.7f, 2.0f});
    root->transform().SetEulerAngles({10, 33, -7});
    mid->transform().SetLocalPosition({0.3f, -1.1f, 4.7f});
    mid->transform().SetEulerAngles({-20, 71, 5});
    tip->transform().SetLocalPosition({1.9f, 0.45f, -3.3f});
    Transform& t = tip->transform();

    const auto expectExact = [&](const char* when) {
        // The position has to be asked for before the matrix. The other way round, the matrix
        // would already be up to date and a stale cached position could go unseen.
        const glm::vec3 asked = t.position();
        const glm::vec3 fromMatrix(t.localToWorldMatrix()[3]);
        EXPECT_EQ(asked.x, fromMatrix.x) << when;
        EXPECT_EQ(asked.y, fromMatrix.y) << when;
        EXPECT_EQ(asked.z, fromMatrix.z) << when;
        EXPECT_EQ(t.position(), fromMatrix) << when;
    };
    expectExact("first ask");
    const glm::vec3 before = t.position();
    root->transform().SetPosition({-4.25f, 2.0f, 8.5f});
    EXPECT_NE(t.position(), before);  // asked before the matrix: must not be the old figure
    expectExact("after the root moved");
    (void)t.position();
    // Turning the middle also moves the tip, because the tip sits at an offset from it.
    mid->transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(3, -50, 12))));
    (void)t.position();  // cached position only; the matrix still stale
    mid->transform().SetLocalPosition({2.0f, 0.0f, -1.0f});
    expectExact("after two moves of the middle");
    t.SetLocalPosition({0.0f, 0.0f, 0.0f});
    // With no offset of its own, the tip must lie exactly on the middle.
    EXPECT_EQ(t.position(), mid->transform().position());
}

// A move reaches every child, however the tree was built and changed (transforms keep a mirror
// of their parent and first children): children made in place, moved in and out, reordered and
// destroyed, fewer and more than the mirror holds.
TEST_F(HookTest, AMoveReachesEveryChildThroughReparentingReorderingAndDestruction) {
    Entity* root = engine->CreateEntity("root");
    Entity* other = engine->CreateEntity("other");
    std::vector<Entity*> kids;
    for (int i = 0; i < 5; ++i) {
        // Children 1 and 3 are made in place under the root; 0, 2 and 4 are made loose and then
        // attached, so both ways of building a tree are mixed.
        Entity* k = i % 2 ? root->CreateChild("made") : engine->CreateEntity("moved");
        if (i % 2 == 0) k->transform().SetParent(&root->transform(), false);
        k->transform().SetLocalPosition({static_cast<float>(i), 0.0f, 0.0f});
        kids.push_back(k);
    }
    const auto followsRoot = [&](const char* when) {
        // The version number goes into z so that repeated calls move the root to different places
        // rather than setting the same position again.
        const glm::vec3 at(3.0f, -2.0f, static_cast<float>(root->transform().worldVersion()));
        root->transform().SetPosition(at);
        for (const auto& k : root->children()) {
            EXPECT_EQ(k->transform().parent(), &root->transform()) << when;
            // The root is neither turned nor scaled in this test, so a child's world position is
            // the plain sum and can be compared exactly.
            EXPECT_EQ(k->transform().position(), at + k->transform().localPosition()) << when;
        }
    };
    followsRoot("five children");
    kids[0]->transform().SetParent(&other->transform(), true);
    kids[3]->transform().SetParent(nullptr, true);
    // After these three changes the root holds children 4, 1 and 2, in that order.
    kids[4]->transform().SetAsFirstSibling();
    followsRoot("three children, reordered");
    EXPECT_EQ(root->transform().GetChild(0), &kids[4]->transform());
    // Leaves children 4 and 2. The pointer in kids[1] is dead once the frame has run and is not
    // used again.
    engine->Destroy(kids[1]);
    RunFrames(1);
    followsRoot("two children after a destruction");
    // An unchanged version is a stricter proof than an unchanged position: the root's move must
    // not even mark this transform.
    const uint64_t away = kids[0]->transform().worldVersion();
    root->transform().SetPosition({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(kids[0]->transform().worldVersion(), away);  // moved out: no longer follows
    kids[0]->transform().SetParent(&root->transform(), false);
    kids[3]->transform().SetParent(&root->transform(), false);
    followsRoot("four children, two back");
    EXPECT_EQ(root->transform().childCount(), 4);
}

TEST_F(HookTest, InstantiatingAPrototypeComponentAnswersTheCopysComponent) {
    Template t("tree", [](Entity& e) {
        Entity* c = e.CreateChild("leaf");
        c->AddComponent<Marker>();
    });
    Marker* proto = t.prototype().GetComponentInChildren<Marker>(true);
    ASSERT_NE(proto, nullptr);
    // Given a component inside a prototype, Instantiate copies the whole tree, not just the leaf,
    // and answers the matching component of the copy.
    Marker* copy = engine->Instantiate(proto);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, proto);
    EXPECT_EQ(copy->entity().name, "leaf");
    // Reached through the leaf's parent, the root of the copy, which remembers the template it
    // came from.
    EXPECT_EQ(copy->entity().parent()->sourceTemplate(), &t);
}

}  // namespace
