#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/scene.h"
#include "platform/core/template.h"
#include "platform/core/time_control.h"

namespace engine {

// A part of the platform that takes part in the frame (physics, navigation, presentation,
// input, rendering). Each phase is called at its place in the frame order.
class System {
public:
    virtual ~System() = default;
    virtual void PollInput() {}
    // One fixed step: simulate, then deliver trigger and contact callbacks.
    virtual void PhysicsStep(float fixedDelta) {}
    virtual void NavigationUpdate(float deltaTime) {}
    // Tweens, animators, particles.
    virtual void PresentationUpdate(float deltaTime, float unscaledDeltaTime) {}
    virtual void Render() {}
    // An entity is about to be destroyed or a scene unloaded (drop what refers to it).
    virtual void OnEntityDestroyed(Entity& entity) {}
};

// Scaled and unscaled frame time of the running engine.
class Time {
public:
    // Inside a physics step these answer the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    // 0 while any pause token is held, else the base scale (1 unless a test changes it).
    static float timeScale();
    static void SetTimeScale(float scale);
    static float fixedDeltaTime();
    static int frameCount();
};

// The engine: owns the scenes, runs the frame loop, delayed calls and deferred destruction.
// One exists at a time (the app or a test fixture creates it).
class Engine {
public:
    explicit Engine(std::unique_ptr<IFrameClock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& instance();
    static bool exists();

    // --- frame ---
    void RunFrame();
    void RunFrames(int count);
    // Runs shown frames until this many game frames have run (whatever the game speed).
    void RunGameFrames(int count);
    // Runs frames until this much scaled game time has passed.
    void RunSeconds(double gameSeconds);
    IFrameClock& frameClock() { return *m_Clock; }
    void SetFrameClock(std::unique_ptr<IFrameClock> clock);
    bool inFrame() const { return m_InFrame; }

    // --- systems ---
    void AddSystem(System* system);
    void RemoveSystem(System* system);
    // A system the engine owns, made on first request (physics world, navigation, tweens...).
    // It lives until the engine is destroyed, after the scenes are unloaded.
    template <typename T>
    T& Service() {
        for (auto& s : m_OwnedSystems)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        m_OwnedSystems.push_back(std::move(owned));
        AddSystem(&ref);
        return ref;
    }
    template <typename T>
    T* FindService() const {
        for (auto& s : m_OwnedSystems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- entities ---
    // A new empty entity in the scene being built, or the active scene.
    Entity* CreateEntity(const std::string& name, Transform* parent = nullptr);
    Entity* Instantiate(const Template& t, Transform* parent = nullptr);
    Entity* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
    // A copy of the template that owns this prototype component; answers the copy's component.
    template <typename T>
    T* Instantiate(const T* prototypeComponent, Transform* parent = nullptr) {
        return static_cast<T*>(InstantiateComponent(prototypeComponent, parent));
    }
    // Deferred to the end of the frame.
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);
    // First active entity of that name in any loaded scene.
    Entity* Find(const std::string& name) const;
    template <typename T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        ForEachEntity([&](Entity& e) {
            if (!found && e.activeInHierarchy()) found = e.GetComponent<T>();
        });
        return found;
    }
    void ForEachEntity(const std::function<void(Entity&)>& fn) const;

    // --- scenes ---
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    // Single mode: replaces every loaded scene except the survivors. Inside a frame the switch
    // happens at the frame's scene-activation step; outside it happens now. Throws
    // std::invalid_argument naming an unknown scene.
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    Scene& activeScene() { return *m_ActiveScene; }
    const std::string& activeSceneName() const { return m_ActiveScene->name(); }
    Scene& survivorScene() { return *m_Survivors; }

    // --- delayed calls (scaled game time) ---
    template <typename T>
    void Invoke(T* target, std::string_view name, void (T::*method)(), float delay) {
        static_assert(std::is_base_of_v<Component, T>);
        PendingCall call;
        call.target = Ref<Component>(target);
        SetName(call, name);
        call.due = m_Time + static_cast<double>(delay < 0 ? 0 : delay);
        call.seq = ++m_CallSeq;
        static_assert(sizeof(method) <= sizeof(call.method));
        std::memcpy(call.method, &method, sizeof(method));
        call.thunk = [](Component* c, const unsigned char* m) {
            void (T::*fn)();
            std::memcpy(&fn, m, sizeof(fn));
            (static_cast<T*>(c)->*fn)();
        };
        m_Calls.push_back(call);
    }
    void CancelInvoke(const Component* target, std::string_view name);
    void CancelInvoke(const Component* target);
    bool IsInvoking(const Component* target, std::string_view name) const;

    // --- time ---
    float deltaTime() const { return m_InPhysics ? m_FixedDelta : m_Delta; }
    float unscaledDeltaTime() const { return m_InPhysics ? m_FixedDelta : m_UnscaledDelta; }
    double time() const { return m_Time; }
    double unscaledTime() const { return m_UnscaledTime; }
    // The one owner of the game's time scale. Game code pauses by holding a token
    // (HoldPause) and never sets the scale itself: two screens that each paused and resumed
    // by setting it would resume each other. SetTimeScale sets the base scale under the pauses.
    float timeScale() const { return *m_PauseCount > 0 ? 0.0f : m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale < 0 ? 0 : scale; }
    [[nodiscard]] PauseToken HoldPause() { return PauseToken(m_PauseCount); }
    bool paused() const { return timeScale() <= 0; }
    int pauseCount() const { return *m_PauseCount; }
    // Game speed: how many game frames of the frame clock's length run per shown frame (the
    // input is polled before each, the picture drawn once after them). More frames rather than
    // longer ones keep every step the same length, so a seeded run ends the same at every
    // speed. Clamped to 1..kMaxGameSpeed.
    void SetGameSpeed(int speed) { m_GameSpeed = speed < 1 ? 1 : speed > kMaxGameSpeed ? kMaxGameSpeed : speed; }
    int gameSpeed() const { return m_GameSpeed; }
    // Ends the shown frame after the current game frame (a headless run that has what it
    // came for stops at the same game frame at every speed).
    void EndShownFrame() { m_EndShownFrame = true; }
    // Shown frames (one per RunFrame); frameCount() counts game frames.
    int shownFrameCount() const { return m_ShownFrameCount; }
    float fixedDeltaTime() const { return m_FixedDelta; }
    void SetFixedDeltaTime(float step) { m_FixedDelta = step; }
    int frameCount() const { return m_FrameCount; }
    // The largest frame delta taken as it is (a stalled window does not fast-forward the game).
    float maximumDeltaTime = 0.1f;

    // Live-object counts, for tests and benchmarks.
    size_t entityCount() const;

private:
    friend class Entity;
    friend class Component;
    friend class Transform;
    friend class Template;

    struct PendingCall {
        Ref<Component> target;
        char name[48] = {};
        double due = 0;
        uint64_t seq = 0;
        alignas(void*) unsigned char method[2 * sizeof(void*)] = {};
        void (*thunk)(Component*, const unsigned char*) = nullptr;
    };
    static void SetName(PendingCall& call, std::string_view name);

    Component* InstantiateComponent(const Component* prototypeComponent, Transform* parent);
    Entity* InstantiateAt(const Template& t, Transform* parent, const glm::vec3* position,
                          const glm::quat* rotation);
    Scene& BuildTarget() { return m_BuildScene ? *m_BuildScene : *m_ActiveScene; }
    void BuildInto(Scene& scene, const std::string& name);
    void SwitchTo(std::unique_ptr<Scene> next);
    void UnloadScene(Scene& scene);
    void ProcessSceneLoads();
    void ProcessDestroyQueue();
    void DestroyNow(Object* object);

public:
    // Moves an entity's ownership out of the list that holds it (null when it is not there).
    static std::unique_ptr<Entity> TakeOwned(std::vector<std::unique_ptr<Entity>>& list, Entity* e);

private:
    void RunGameFrame(float unscaled, bool first);
    void RunDueCalls();
    void RunStarts();
    void RegisterHooks(Component& c);
    // Only the hooks in mask (all by default).
    void UnregisterHooks(Component& c, uint8_t mask = 7);
    void QueueStart(Component& c);
    // Closes the holes unregistering left in a hook list, keeping the order. Only once holes
    // are a good part of the list, or it is nearly full: compacting rewrites the index of every
    // component after the first hole, a cache miss each in a big battle, while the loops step
    // over a hole for the price of reading one pointer.
    static void CompactIfWorthIt(std::vector<Component*>& list, int Component::*index,
                                 size_t& holes);
    void NotifyDestroyed(Entity& e);

    std::unique_ptr<IFrameClock> m_Clock;
    std::vector<System*> m_Systems;
    std::vector<std::unique_ptr<System>> m_OwnedSystems;

    std::map<std::string, SceneBuilder> m_SceneBuilders;
    std::unique_ptr<Scene> m_ActiveScene;
    std::unique_ptr<Scene> m_Survivors;
    Scene* m_BuildScene = nullptr;
    std::string m_PendingLoad;
    std::vector<std::shared_ptr<AsyncOperation>> m_AsyncLoads;

    std::vector<Component*> m_Ticks, m_LateTicks, m_PhysicsSteps;
    size_t m_TickHoles = 0, m_LateHoles = 0, m_PhysicsHoles = 0;  // null entries in the lists
    std::vector<Ref<Component>> m_PendingStarts, m_StartScratch;

    std::vector<Ref<Object>> m_DestroyQueue, m_DestroyScratch;

    std::vector<PendingCall> m_Calls, m_DueScratch;
    uint64_t m_CallSeq = 0;

    float m_Delta = 0, m_UnscaledDelta = 0, m_TimeScale = 1, m_FixedDelta = 0.02f;
    double m_Time = 0, m_UnscaledTime = 0, m_FixedAccumulator = 0;
    int m_FrameCount = 0, m_ShownFrameCount = 0, m_GameSpeed = 1;
    std::shared_ptr<int> m_PauseCount = std::make_shared<int>(0);
    // RunSeconds stops the game frames of a shown frame here, so that the game time reached
    // does not depend on the speed (negative: no stop).
    double m_StopAtTime = -1;
    int m_StopAtFrame = -1;
    bool m_EndShownFrame = false;
    bool m_InFrame = false, m_InPhysics = false;
    int m_MaxPhysicsStepsPerFrame = 8;
};

// Shorthands for game code.
inline Entity* Instantiate(const Template& t, Transform* parent = nullptr) {
    return Engine::instance().Instantiate(t, parent);
}
inline void Destroy(Object* object) {
    Engine::instance().Destroy(object);
}

template <typename T>
T* Template::GetPrototypeComponent() const {
    return prototype().GetComponent<T>();
}

}  // namespace engine
