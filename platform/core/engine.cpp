#include "platform/core/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/frame_probe.h"
#include "platform/core/log.h"

namespace engine {

namespace {
Engine* s_Engine = nullptr;
}

// ---------------------------------------------------------------- Time

float Time::deltaTime() {
    return Engine::instance().deltaTime();
}
float Time::unscaledDeltaTime() {
    return Engine::instance().unscaledDeltaTime();
}
double Time::time() {
    return Engine::instance().time();
}
double Time::unscaledTime() {
    return Engine::instance().unscaledTime();
}
float Time::timeScale() {
    return Engine::instance().timeScale();
}
void Time::SetTimeScale(float scale) {
    Engine::instance().SetTimeScale(scale);
}
float Time::fixedDeltaTime() {
    return Engine::instance().fixedDeltaTime();
}
int Time::frameCount() {
    return Engine::instance().frameCount();
}

// ---------------------------------------------------------------- Engine

Engine::Engine(std::unique_ptr<IFrameClock> clock)
    : m_Clock(clock ? std::move(clock) : std::make_unique<FixedFrameClock>()) {
    if (s_Engine) throw std::logic_error("Engine: only one engine may exist at a time");
    s_Engine = this;
    m_ActiveScene = std::make_unique<Scene>("Untitled");
    m_ActiveScene->m_Activated = true;
    m_Survivors = std::make_unique<Scene>("Survivors");
    m_Survivors->m_Activated = true;
    m_Ticks.reserve(1024);
    m_LateTicks.reserve(256);
    m_PhysicsSteps.reserve(256);
    m_Calls.reserve(256);
    m_DueScratch.reserve(256);
    // A wave's deaths queue their removals in one frame.
    m_DestroyQueue.reserve(256);
    m_DestroyScratch.reserve(256);
}

Engine::~Engine() {
    UnloadScene(*m_ActiveScene);
    UnloadScene(*m_Survivors);
    for (auto& op : m_AsyncLoads)
        if (op->m_Staged) UnloadScene(*op->m_Staged);
    m_AsyncLoads.clear();
    // Owned systems go last, newest first: later ones may lean on earlier ones.
    m_Systems.clear();
    while (!m_OwnedSystems.empty()) m_OwnedSystems.pop_back();
    s_Engine = nullptr;
}

Engine& Engine::instance() {
    if (!s_Engine) throw std::logic_error("Engine: no engine exists");
    return *s_Engine;
}

bool Engine::exists() {
    return s_Engine != nullptr;
}

void Engine::SetFrameClock(std::unique_ptr<IFrameClock> clock) {
    if (clock) m_Clock = std::move(clock);
}

void Engine::AddSystem(System* system) {
    if (std::find(m_Systems.begin(), m_Systems.end(), system) == m_Systems.end())
        m_Systems.push_back(system);
}

void Engine::RemoveSystem(System* system) {
    std::erase(m_Systems, system);
}

// ---------------------------------------------------------------- frame

void Engine::RunFrame() {
    // One shown frame: as many game frames as the game speed asks (each a whole frame of the
    // clock's length, input polled first), then one picture. A paused game still runs one game
    // frame, with no game time passing, so that the interface ticks.
    m_InFrame = true;
    double raw = m_Clock->NextFrameDelta();
    if (raw < 0) raw = 0;
    const float unscaled = static_cast<float>(std::min<double>(raw, maximumDeltaTime));
    ++m_ShownFrameCount;
    m_EndShownFrame = false;
    for (int k = 0; k < m_GameSpeed; ++k) {
        // A pause taken inside this shown frame ends it; so does a RunSeconds target.
        if (k > 0 && (m_EndShownFrame || paused() ||
                      (m_StopAtTime >= 0 && m_Time >= m_StopAtTime) ||
                      (m_StopAtFrame >= 0 && m_FrameCount >= m_StopAtFrame)))
            break;
        RunGameFrame(unscaled, k == 0);
    }
    m_EndShownFrame = false;
    for (size_t si = 0; si < m_Systems.size(); ++si) m_Systems[si]->Render();
    m_InFrame = false;
}

// One game frame, in the order the code below runs:
//   1. poll input (each system)
//   2. fixed physics steps in scaled time, bounded per frame: physics-step hooks, then each
//      system's step (the physics world simulates and reports triggers and contacts)
//   3. before-first-tick hooks of components that became active since the last frame
//      (creation and activation hooks run at once, when an entity becomes active)
//   4. frame ticks
//   5. delayed calls that are due
//   6. navigation update
//   7. presentation: tweens, animators, particles
//   8. late ticks
//   9. deferred destruction (deactivate and destroy hooks, then the memory)
//  10. scene loads and activation
// Rendering follows in RunFrame, once per shown frame, after its game frames.
void Engine::RunGameFrame(float unscaled, bool first) {
    // Systems are walked by index: a phase may create an engine service (a new system).
    // Real time passes once per shown frame, so only its first game frame sees it.
    m_UnscaledDelta = first ? unscaled : 0.0f;
    m_Delta = unscaled * timeScale();
    m_Time += m_Delta;
    m_UnscaledTime += m_UnscaledDelta;
    ++m_FrameCount;

    for (size_t si = 0; si < m_Systems.size(); ++si) m_Systems[si]->PollInput();
    probe::Scope game(probe::Part::Game);

    // Fixed steps in scaled time; a long frame runs a bounded number of them.
    m_FixedAccumulator += m_Delta;
    int steps = 0;
    while (m_FixedAccumulator + 1e-7 >= m_FixedDelta && steps < m_MaxPhysicsStepsPerFrame) {
        m_InPhysics = true;
        const size_t n = m_PhysicsSteps.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = m_PhysicsSteps[i]; c && c->m_Started) c->OnPhysicsStep();
        {
            probe::Scope physics(probe::Part::Physics);
            for (size_t si = 0; si < m_Systems.size(); ++si) m_Systems[si]->PhysicsStep(m_FixedDelta);
        }
        m_InPhysics = false;
        m_FixedAccumulator -= m_FixedDelta;
        ++steps;
    }
    if (steps == m_MaxPhysicsStepsPerFrame && m_FixedAccumulator > m_FixedDelta)
        m_FixedAccumulator = m_FixedDelta;
    CompactIfWorthIt(m_PhysicsSteps, &Component::m_PhysicsIndex, m_PhysicsHoles);

    RunStarts();

    {
        const size_t n = m_Ticks.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = m_Ticks[i]; c && c->m_Started) c->OnTick();
        CompactIfWorthIt(m_Ticks, &Component::m_TickIndex, m_TickHoles);
    }

    RunDueCalls();

    {
        probe::Scope navigation(probe::Part::Navigation);
        for (size_t si = 0; si < m_Systems.size(); ++si) m_Systems[si]->NavigationUpdate(m_Delta);
    }
    {
        probe::Scope presentation(probe::Part::Presentation);
        for (size_t si = 0; si < m_Systems.size(); ++si)
            m_Systems[si]->PresentationUpdate(m_Delta, m_UnscaledDelta);
    }

    {
        const size_t n = m_LateTicks.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = m_LateTicks[i]; c && c->m_Started) c->OnLateTick();
        CompactIfWorthIt(m_LateTicks, &Component::m_LateIndex, m_LateHoles);
    }

    {
        probe::Scope destroy(probe::Part::Destroy);
        ProcessDestroyQueue();
    }
    ProcessSceneLoads();
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

void Engine::RunGameFrames(int count) {
    const int outerStop = m_StopAtFrame;
    m_StopAtFrame = m_FrameCount + count;
    while (m_FrameCount < m_StopAtFrame) RunFrame();
    m_StopAtFrame = outerStop;
}

void Engine::RunSeconds(double gameSeconds) {
    const double end = m_Time + gameSeconds - 1e-9;
    const double outerStop = m_StopAtTime;
    m_StopAtTime = end;
    int guard = 0;
    while (m_Time < end) {
        RunFrame();
        // A paused game (time scale 0) would never get there.
        if (m_Delta <= 0 && ++guard > 100000) break;
    }
    m_StopAtTime = outerStop;
}

void Engine::RunStarts() {
    if (m_PendingStarts.empty()) return;
    m_StartScratch.clear();
    m_StartScratch.swap(m_PendingStarts);
    for (const Ref<Component>& ref : m_StartScratch) {
        Component* c = ref.get();
        if (c && c->m_Active && !c->m_Started) {
            c->m_Started = true;
            c->OnBeforeFirstTick();
        }
    }
    m_StartScratch.clear();
}

void Engine::QueueStart(Component& c) {
    m_PendingStarts.emplace_back(&c);
}

void Engine::RegisterHooks(Component& c) {
    const uint8_t live = static_cast<uint8_t>(c.m_Hooks & ~(c.m_Hooks >> kHookPausedShift));
    if ((live & kHookTick) && c.m_TickIndex < 0) {
        c.m_TickIndex = static_cast<int>(m_Ticks.size());
        m_Ticks.push_back(&c);
    }
    if ((live & kHookLateTick) && c.m_LateIndex < 0) {
        c.m_LateIndex = static_cast<int>(m_LateTicks.size());
        m_LateTicks.push_back(&c);
    }
    if ((live & kHookPhysicsStep) && c.m_PhysicsIndex < 0) {
        c.m_PhysicsIndex = static_cast<int>(m_PhysicsSteps.size());
        m_PhysicsSteps.push_back(&c);
    }
}

void Engine::UnregisterHooks(Component& c, uint8_t mask) {
    if ((mask & kHookTick) && c.m_TickIndex >= 0) {
        m_Ticks[c.m_TickIndex] = nullptr;
        c.m_TickIndex = -1;
        ++m_TickHoles;
    }
    if ((mask & kHookLateTick) && c.m_LateIndex >= 0) {
        m_LateTicks[c.m_LateIndex] = nullptr;
        c.m_LateIndex = -1;
        ++m_LateHoles;
    }
    if ((mask & kHookPhysicsStep) && c.m_PhysicsIndex >= 0) {
        m_PhysicsSteps[c.m_PhysicsIndex] = nullptr;
        c.m_PhysicsIndex = -1;
        ++m_PhysicsHoles;
    }
}

void Engine::CompactIfWorthIt(std::vector<Component*>& list, int Component::*index,
                              size_t& holes) {
    if (holes == 0) return;
    const size_t n = list.size();
    if (holes * 4 < n && n + n / 8 < list.capacity()) return;
    size_t out = 0;
    while (out < n && list[out]) ++out;  // before the first hole nothing moves
    for (size_t i = out; i < n; ++i) {
        if (Component* c = list[i]) {
            c->*index = static_cast<int>(out);
            list[out++] = c;
        }
    }
    list.resize(out);
    holes = 0;
}

// ---------------------------------------------------------------- delayed calls

void Engine::SetName(PendingCall& call, std::string_view name) {
    const size_t n = std::min(name.size(), sizeof(call.name) - 1);
    std::memcpy(call.name, name.data(), n);
    call.name[n] = '\0';
}

void Engine::CancelInvoke(const Component* target, std::string_view name) {
    std::erase_if(m_Calls, [&](const PendingCall& c) {
        return c.target.get() == target && name == std::string_view(c.name);
    });
}

void Engine::CancelInvoke(const Component* target) {
    std::erase_if(m_Calls, [&](const PendingCall& c) {
        Component* t = c.target.get();
        return t == target || t == nullptr;
    });
}

bool Engine::IsInvoking(const Component* target, std::string_view name) const {
    for (const PendingCall& c : m_Calls)
        if (c.target.get() == target && name == std::string_view(c.name)) return true;
    return false;
}

void Engine::RunDueCalls() {
    if (m_Calls.empty()) return;
    m_DueScratch.clear();
    for (const PendingCall& c : m_Calls)
        if (c.due <= m_Time + 1e-9) m_DueScratch.push_back(c);
    if (m_DueScratch.empty()) return;
    std::erase_if(m_Calls, [this](const PendingCall& c) { return c.due <= m_Time + 1e-9; });
    std::sort(m_DueScratch.begin(), m_DueScratch.end(),
              [](const PendingCall& a, const PendingCall& b) {
                  return a.due != b.due ? a.due < b.due : a.seq < b.seq;
              });
    for (const PendingCall& c : m_DueScratch) {
        Component* target = c.target.get();
        if (target && !target->m_Destroyed) c.thunk(target, c.method);
    }
    m_DueScratch.clear();
}

// ---------------------------------------------------------------- entities

Entity* Engine::CreateEntity(const std::string& name, Transform* parent) {
    std::unique_ptr<Entity> e(new Entity());
    e->name = name;
    Entity* raw = e.get();
    if (parent) {
        parent->entity().AdoptChild(std::move(e));
        parent->MarkDirty();
    } else {
        Scene& scene = BuildTarget();
        raw->m_Scene = &scene;
        scene.m_Roots.push_back(std::move(e));
    }
    raw->RefreshActive();
    return raw;
}

Entity* Engine::Instantiate(const Template& t, Transform* parent) {
    return InstantiateAt(t, parent, nullptr, nullptr);
}

Entity* Engine::Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent) {
    return InstantiateAt(t, parent, &position, &rotation);
}

Entity* Engine::InstantiateAt(const Template& t, Transform* parent, const glm::vec3* position,
                              const glm::quat* rotation) {
    std::unique_ptr<Entity> e(new Entity());
    e->name = t.name;
    e->m_SourceTemplate = &t;
    e->m_Constructing = true;
    Entity* raw = e.get();
    if (parent) {
        parent->entity().AdoptChild(std::move(e));
    } else {
        Scene& scene = BuildTarget();
        raw->m_Scene = &scene;
        scene.m_Roots.push_back(std::move(e));
    }
    t.build()(*raw);
    // Placed before activation so that creation hooks see the final pose.
    if (position && rotation) {
        raw->transform().SetPositionAndRotation(*position, *rotation);
    } else {
        raw->transform().MarkDirty();
    }
    raw->m_Constructing = false;
    raw->RefreshActive();
    return raw;
}

Component* Engine::InstantiateComponent(const Component* proto, Transform* parent) {
    if (!proto) throw std::invalid_argument("Instantiate: the prototype component is null");
    // The path from the prototype root to the component, replayed on the copy.
    std::vector<int> childPath;
    const Entity* e = &proto->entity();
    while (e->parent()) {
        const auto& siblings = e->parent()->children();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == e) childPath.push_back(static_cast<int>(i));
        e = e->parent();
    }
    const Template* t = e->m_PrototypeOf;
    if (!t)
        throw std::invalid_argument("Instantiate: '" + proto->entity().name +
                                    "' is not part of a template prototype");
    int componentIndex = -1;
    const auto& comps = proto->entity().components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == proto) componentIndex = static_cast<int>(i);

    Entity* copy = Instantiate(*t, parent);
    Entity* at = copy;
    for (auto it = childPath.rbegin(); it != childPath.rend() && at; ++it)
        at = *it < static_cast<int>(at->children().size()) ? at->children()[*it].get() : nullptr;
    if (!at) return nullptr;
    if (componentIndex < 0) return &at->transform();
    return componentIndex < static_cast<int>(at->components().size())
               ? at->components()[componentIndex].get()
               : nullptr;
}

void Engine::Destroy(Object* object) {
    if (!object || object->m_DestroyRequested) return;
    object->m_DestroyRequested = true;
    m_DestroyQueue.emplace_back(object);
}

void Engine::DestroyImmediate(Object* object) {
    if (!object) return;
    object->m_DestroyRequested = true;
    DestroyNow(object);
}

void Engine::ProcessDestroyQueue() {
    int rounds = 0;
    while (!m_DestroyQueue.empty() && rounds++ < 64) {
        m_DestroyScratch.clear();
        m_DestroyScratch.swap(m_DestroyQueue);
        for (const Ref<Object>& ref : m_DestroyScratch)
            if (Object* o = ref.get()) DestroyNow(o);
        m_DestroyScratch.clear();
    }
}

void Engine::NotifyDestroyed(Entity& e) {
    for (size_t si = 0; si < m_Systems.size(); ++si) m_Systems[si]->OnEntityDestroyed(e);
    for (const auto& child : e.children()) NotifyDestroyed(*child);
}

void Engine::DestroyNow(Object* object) {
    if (auto* e = dynamic_cast<Entity*>(object)) {
        if (e->m_HooksDone) return;
        if (e->m_ActiveInHierarchy) e->SetHierarchyActive(false);
        e->RunDestroyHooks();
        NotifyDestroyed(*e);
        std::unique_ptr<Entity> owned;
        if (e->m_Parent) {
            owned = TakeOwned(e->m_Parent->m_Children, e);
            e->m_Parent->LinkChildTransforms();
        } else if (e->m_Scene) {
            owned = TakeOwned(e->m_Scene->m_Roots, e);
        }
        return;  // owned goes out of scope here and frees the tree
    }
    if (auto* t = dynamic_cast<Transform*>(object)) {
        DestroyNow(&t->entity());
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        Entity& owner = c->entity();
        c->RunDeactivate();
        c->RunDestroy();
        auto& comps = owner.m_Components;
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            if (it->get() == c) {
                comps.erase(it);
                break;
            }
        }
        return;
    }
    throw std::invalid_argument("Destroy: '" + object->name + "' is not an entity or component");
}

std::unique_ptr<Entity> Engine::TakeOwned(std::vector<std::unique_ptr<Entity>>& list, Entity* e) {
    auto it = std::find_if(list.begin(), list.end(),
                           [e](const std::unique_ptr<Entity>& p) { return p.get() == e; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<Entity> owned = std::move(*it);
    list.erase(it);
    return owned;
}

Entity* Engine::Find(const std::string& name) const {
    Entity* found = nullptr;
    ForEachEntity([&](Entity& e) {
        if (!found && e.activeInHierarchy() && e.name == name) found = &e;
    });
    return found;
}

void Engine::ForEachEntity(const std::function<void(Entity&)>& fn) const {
    std::function<void(Entity&)> walk = [&](Entity& e) {
        fn(e);
        for (size_t i = 0; i < e.children().size(); ++i) walk(*e.children()[i]);
    };
    for (Scene* s : {m_ActiveScene.get(), m_Survivors.get()})
        for (size_t i = 0; i < s->m_Roots.size(); ++i) walk(*s->m_Roots[i]);
}

size_t Engine::entityCount() const {
    size_t n = 0;
    ForEachEntity([&](Entity&) { ++n; });
    return n;
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    m_SceneBuilders[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) const {
    return m_SceneBuilders.count(name) > 0;
}

void Engine::BuildInto(Scene& scene, const std::string& name) {
    auto it = m_SceneBuilders.find(name);
    if (it == m_SceneBuilders.end())
        throw std::invalid_argument("LoadScene: no scene named '" + name + "'");
    Scene* previous = m_BuildScene;
    m_BuildScene = &scene;
    try {
        it->second(scene);
    } catch (...) {
        m_BuildScene = previous;
        throw;
    }
    m_BuildScene = previous;
}

void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) throw std::invalid_argument("LoadScene: no scene named '" + name + "'");
    if (m_InFrame) {
        m_PendingLoad = name;
        return;
    }
    auto next = std::make_unique<Scene>(name);
    BuildInto(*next, name);
    SwitchTo(std::move(next));
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
    if (!HasScene(name))
        throw std::invalid_argument("LoadSceneAsync: no scene named '" + name + "'");
    auto op = std::make_shared<AsyncOperation>();
    op->m_Scene = name;
    m_AsyncLoads.push_back(op);
    return op;
}

void Engine::ProcessSceneLoads() {
    if (!m_PendingLoad.empty()) {
        const std::string name = std::move(m_PendingLoad);
        m_PendingLoad.clear();
        auto next = std::make_unique<Scene>(name);
        BuildInto(*next, name);
        SwitchTo(std::move(next));
    }
    if (m_AsyncLoads.empty()) return;
    std::shared_ptr<AsyncOperation> op = m_AsyncLoads.front();
    if (!op->m_Staged) {
        // Building happens over the first frames of the operation; activation waits for leave.
        op->m_Staged = std::make_unique<Scene>(op->m_Scene);
        BuildInto(*op->m_Staged, op->m_Scene);
        op->m_Progress = 0.9f;
        return;
    }
    if (!op->allowSceneActivation) return;
    m_AsyncLoads.erase(m_AsyncLoads.begin());
    SwitchTo(std::move(op->m_Staged));
    op->m_Progress = 1.0f;
    op->m_Done = true;
}

void Engine::UnloadScene(Scene& scene) {
    while (!scene.m_Roots.empty()) {
        Entity* e = scene.m_Roots.back().get();
        DestroyNow(e);
        // DestroyNow removes the root; guard against a root that refused to leave.
        if (!scene.m_Roots.empty() && scene.m_Roots.back().get() == e) scene.m_Roots.pop_back();
    }
}

void Engine::SwitchTo(std::unique_ptr<Scene> next) {
    UnloadScene(*m_ActiveScene);
    m_ActiveScene = std::move(next);
    m_ActiveScene->m_Activated = true;
    for (size_t i = 0; i < m_ActiveScene->m_Roots.size(); ++i)
        m_ActiveScene->m_Roots[i]->RefreshActive();
}

}  // namespace engine
