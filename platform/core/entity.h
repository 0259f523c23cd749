#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class Entity;
class Transform;
class Scene;
class Template;
class Engine;
class Collider;  // physics
struct Contact;  // physics

// Which hooks a component type overrides; found at compile time so that the frame loop only
// visits components that do something in that phase.
enum HookBits : uint8_t {
    kHookTick = 1,
    kHookLateTick = 2,
    kHookPhysicsStep = 4,
};
// A hook bit shifted by this marks the hook as paused for one component (SetHooksPaused).
constexpr int kHookPausedShift = 4;

// A piece of behaviour or data attached to an entity. Hooks, in the order the engine calls them:
// OnCreate (once, when the entity is first active), OnActivate (entity active and component
// enabled), OnBeforeFirstTick (once, before the first tick while enabled), OnPhysicsStep,
// OnTick, OnLateTick (each frame), trigger and contact callbacks, OnDeactivate, OnDestroy
// (only for components that were created). Hook overrides are public.
class Component : public Object {
public:
    ~Component() override;

    Entity& entity() const { return *m_Entity; }
    Transform& transform() const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return m_Active; }
    bool created() const { return m_Created; }
    bool destroyed() const { return m_Destroyed; }  // OnDestroy ran; memory goes at frame end
    // The exact class this component was added as (one address per class), for systems that
    // remember per class what a run-time type check told them; null if it was not recorded.
    const void* exactType() const { return m_ExactType; }
    // Takes hooks (kHookTick, kHookLateTick, kHookPhysicsStep) of this one component out of the
    // frame loop, or puts them back; for a component whose hook has nothing to do for a while.
    // With a thousand walkers every hook the loop visits costs the frame a cache miss, however
    // little the hook does. A paused hook is not called at all; the pause outlives deactivation.
    void SetHooksPaused(uint8_t hooks, bool paused);

    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnBeforeFirstTick() {}
    virtual void OnTick() {}
    virtual void OnLateTick() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnContact(const Contact& contact) {}
    virtual void OnDeactivate() {}
    virtual void OnDestroy() {}

private:
    friend class Entity;
    friend class Engine;
    // Each lifecycle transition, written once: every path (entity activation, enabling, adding
    // to an active entity, destroying) goes through these. Each runs its hook at most once per
    // transition and reports whether it did.
    bool RunCreate();
    bool RunActivate();
    bool RunDeactivate();
    bool RunDestroy();

    Entity* m_Entity = nullptr;
    // The entity's transform, which lives as long as the entity: asking for it is one load
    // instead of a trip through the entity, whose line a thousand walkers' per-frame reads
    // would otherwise each miss.
    Transform* m_EntityTransform = nullptr;
    bool m_Enabled = true;
    bool m_Created = false;
    bool m_Started = false;
    bool m_Active = false;     // OnActivate ran and OnDeactivate has not
    bool m_Destroyed = false;  // OnDestroy ran
    uint8_t m_Hooks = 0;
    int m_TickIndex = -1, m_LateIndex = -1, m_PhysicsIndex = -1;
    // The exact class it was added as (see ComponentTag): finding a final class compares this
    // instead of asking the run-time type information, which is a good part of a big frame.
    const void* m_ExactType = nullptr;
};

// One address per component class, telling exact classes apart by a pointer comparison.
template <typename T>
struct ComponentTag {
    static inline const char id = 0;
};

template <typename T>
constexpr uint8_t HookMaskOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnTick), void (Component::*)()>) m |= kHookTick;
    if constexpr (!std::is_same_v<decltype(&T::OnLateTick), void (Component::*)()>)
        m |= kHookLateTick;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>)
        m |= kHookPhysicsStep;
    return m;
}

// Position, rotation and scale relative to the parent. Every entity has exactly one, as its
// first component.
class Transform final : public Component {
public:
    glm::vec3 localPosition() const { return m_LocalPosition; }
    glm::quat localRotation() const { return m_LocalRotation; }
    glm::vec3 localScale() const { return m_LocalScale; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& r);
    void SetLocalScale(const glm::vec3& s);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& r);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);
    glm::vec3 eulerAngles() const;  // degrees
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const;  // +Z
    glm::vec3 right() const;    // +X
    glm::vec3 up() const;       // +Y
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
    const glm::mat4& localToWorldMatrix() const;

    Transform* parent() const;
    // worldPositionStays: keep the world pose (true) or the local values (false).
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    // The place among the parent's children (or the scene's roots); layouts follow it.
    int GetSiblingIndex() const;
    // Moves the entity to that place among its siblings (clamped), keeping the others' order.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Moves on whenever the world pose of this transform may have changed (including through a
    // parent); systems that mirror poses (physics, navigation) compare it.
    uint64_t worldVersion() const { return m_WorldVersion; }

private:
    friend class Entity;
    friend class Engine;
    void MarkDirty();
    // The world-to-local matrix, kept like the world matrix: a parent of many (the pool's
    // holder of every agent) is inverted once per move of its own, not once per child's move.
    const glm::mat4& worldToLocalMatrix() const;
    void UpdatePose() const;
    glm::vec3 m_LocalPosition{0.0f};
    glm::quat m_LocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_LocalScale{1.0f};
    mutable glm::mat4 m_World{1.0f};
    mutable glm::mat4 m_WorldInverse{1.0f};
    // World rotation and scale, the parent's times the local ones, kept until the next move.
    mutable glm::quat m_WorldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_WorldScale{1.0f};
    // The world position alone, for a transform whose full matrix nobody needed since its last
    // move: aim points and the like are asked where they are every step, and the position is a
    // quarter of the matrix's cost.
    mutable glm::vec3 m_WorldPosition{0.0f};
    mutable bool m_Dirty = true, m_InverseDirty = true, m_PoseDirty = true, m_PositionDirty = true;
    uint64_t m_WorldVersion = 1;
    // The parent's transform and the first few children's, mirrored from the entity tree
    // (Entity::LinkChildTransforms keeps them): every walker moves every frame, and reaching
    // its parent and its aim point through the entities cost a cache miss for each entity and
    // list on the way. m_ChildCount counts every child; past kInlineChildren a move walks the
    // entity's list.
    static constexpr int kInlineChildren = 3;
    Transform* m_ParentTransform = nullptr;
    Transform* m_ChildTransforms[kInlineChildren] = {};
    int m_ChildCount = 0;
};

class Entity final : public Object {
public:
    ~Entity() override;

    int layer = 0;  // 0..31

    Transform& transform() { return *m_Transform; }
    const Transform& transform() const { return *m_Transform; }
    Entity* parent() const { return m_Parent; }
    const std::vector<std::unique_ptr<Entity>>& children() const { return m_Children; }
    Scene* scene() const;

    bool activeSelf() const { return m_ActiveSelf; }
    bool activeInHierarchy() const { return m_ActiveInHierarchy; }
    void SetActive(bool active);

    // The template this entity was instantiated from (the root of a copy), or null.
    const Template* sourceTemplate() const { return m_SourceTemplate; }
    bool isPrototype() const;

    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        static_cast<Component*>(raw)->m_Hooks = HookMaskOf<T>();
        static_cast<Component*>(raw)->m_ExactType = &ComponentTag<T>::id;
        Attach(std::move(c));
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) {
            return m_Transform;
        } else if constexpr (std::is_final_v<T>) {
            // Nothing derives from a final class: only a component added as T is one.
            for (const auto& c : m_Components)
                if (!c->m_Destroyed && c->m_ExactType == &ComponentTag<std::remove_cv_t<T>>::id)
                    return static_cast<T*>(c.get());
            return nullptr;
        } else {
            for (const auto& c : m_Components)
                if (!c->m_Destroyed)
                    if (auto* t = dynamic_cast<T*>(c.get())) return t;
            return nullptr;
        }
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_Components) {
            if (c->m_Destroyed) continue;
            if constexpr (std::is_final_v<T>) {
                if (c->m_ExactType == &ComponentTag<std::remove_cv_t<T>>::id) out.push_back(static_cast<T*>(c.get()));
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
            }
        }
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_ActiveInHierarchy && !isPrototype()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : m_Children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_ActiveInHierarchy && !isPrototype()) return;
        GetComponents(out);
        for (const auto& child : m_Children) child->GetComponentsInChildren(out, includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Entity* e = this; e; e = e->m_Parent)
            if (T* t = e->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_Components; }

    // A direct or indirect child by name ("a/b" walks a path).
    Entity* FindChild(const std::string& path) const;

    // Marks a root entity to survive scene loads (a child's root is marked).
    void DontDestroyOnLoad();

    Entity* CreateChild(const std::string& name);
    // After m_Children or m_Parent changed: the transforms' mirror of the tree.
    void LinkChildTransforms();

private:
    // Makes the entity its last child, with its parent link and the transforms' mirror.
    void AdoptChild(std::unique_ptr<Entity> child);
    friend class Engine;
    friend class Transform;
    friend class Scene;
    friend class Component;
    friend class Template;
    Entity();
    void Attach(std::unique_ptr<Component> c);
    bool DesiredActive() const;
    void RefreshActive();
    void SetHierarchyActive(bool active);
    void RunDestroyHooks();

    std::unique_ptr<Transform> m_TransformOwner;  // kept apart so it outlives other components
    Transform* m_Transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_Components;  // [0] is not the transform
    std::vector<std::unique_ptr<Entity>> m_Children;
    Entity* m_Parent = nullptr;
    Scene* m_Scene = nullptr;  // for roots; children ask their root
    const Template* m_SourceTemplate = nullptr;
    const Template* m_PrototypeOf = nullptr;  // set on the inert prototype root
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = false;
    bool m_Constructing = false;
    bool m_HooksDone = false;  // destroy hooks ran
};

// In the header so that the many per-frame "where is my transform" reads compile to one load.
inline Transform& Component::transform() const {
    return *m_EntityTransform;
}

template <typename T>
T* Component::GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>)
        return &m_Entity->transform();
    else
        return m_Entity->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_Entity->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return m_Entity->GetComponentInParent<T>();
}

}  // namespace engine
