/*
 * Runs the life cycle of components, the cached transform tree and the ownership tree of entities.
 * An entity owns its children and components, while a root is owned by its scene's root list and
 * alone carries the scene pointer. Activity flows downwards: a change reaches RefreshActive, which
 * compares the wanted state with the cached one, runs the component hooks and then visits the
 * children. Transform setters store local values and mark the subtree dirty; world values are
 * worked out on the next read, pulling from the parent. Transforms also mirror the parent and
 * child links of the entities, so whatever changes a child list must relink the mirror.
 */
#include "platform/core/entity.h"

#include <algorithm>
#include <cassert>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <stdexcept>

#include "platform/core/engine.h"

namespace engine {

// ---------------------------------------------------------------- Component

Component::~Component() = default;

// The flag is kept even while the entity is inactive, and RunActivate reads it when the entity
// wakes.
void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    if (!m_Entity || !m_Entity->activeInHierarchy() || m_Destroyed) return;
    if (enabled) {
        // A component not yet created is one SetHierarchyActive has still to reach; its loop will
        // create and activate it in order.
        if (m_Created) RunActivate();
    } else {
        RunDeactivate();
    }
}

// The low three bits of m_Hooks say which hooks the component has, and the same bits shifted by
// kHookPausedShift say which are paused. Masking with m_Hooks drops hooks it lacks: with m_Hooks 5
// and a request of 3, only bit 1 is paused.
void Component::SetHooksPaused(uint8_t hooks, bool paused) {
    const uint8_t bits = static_cast<uint8_t>((hooks & m_Hooks & 7) << kHookPausedShift);
    const uint8_t now = paused ? static_cast<uint8_t>(m_Hooks | bits)
                               : static_cast<uint8_t>(m_Hooks & ~bits);
    if (now == m_Hooks) return;
    m_Hooks = now;
    if (!m_Active) return;  // activation registers what is not paused
    Engine& engine = Engine::instance();
    // m_Hooks already holds the new paused bits here, so registering again works from the new
    // state. Only the hooks named in the request are taken out first.
    engine.UnregisterHooks(*this, bits >> kHookPausedShift);
    engine.RegisterHooks(*this);
}

bool Component::RunCreate() {
    if (m_Created || m_Destroyed) return false;
    // Set before the hook, so that a hook leading back here cannot run OnCreate twice.
    m_Created = true;
    OnCreate();
    return true;
}

bool Component::RunActivate() {
    if (m_Active || m_Destroyed || !m_Enabled || !m_Entity || !m_Entity->activeInHierarchy())
        return false;
    // Set before OnActivate, so a hook that disables its own component finds it active and
    // RunDeactivate can undo the registration.
    m_Active = true;
    Engine& engine = Engine::instance();
    engine.RegisterHooks(*this);
    if (!m_Started) engine.QueueStart(*this);
    OnActivate();
    return true;
}

bool Component::RunDeactivate() {
    if (!m_Active) return false;
    m_Active = false;
    // The frame hooks are gone before OnDeactivate runs, in the reverse order of activation.
    Engine::instance().UnregisterHooks(*this);
    OnDeactivate();
    return true;
}

// Drops the component's delayed calls in any case, but runs OnDestroy only if OnCreate ran before.
// m_Destroyed is set ahead of the hook, so a second call does nothing more than cancel calls, and
// the component can no longer be activated.
bool Component::RunDestroy() {
    Engine::instance().CancelInvoke(this);
    const bool run = m_Created && !m_Destroyed;
    m_Destroyed = true;
    if (run) OnDestroy();
    return run;
}

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
    // One flag for each cache: matrix, inverse, rotation with scale, and position. Each is cleared
    // by its own getter, so reading one leaves the others stale. Descendants that are already
    // dirty are visited too, which raises their m_WorldVersion with every change above them.
    m_Dirty = m_InverseDirty = m_PoseDirty = m_PositionDirty = true;
    ++m_WorldVersion;
    assert(m_ChildCount == static_cast<int>(entity().children().size()));
    // The inline array holds all the children only up to kInlineChildren; beyond that the owning
    // list is walked instead.
    if (m_ChildCount <= kInlineChildren) {
        for (int i = 0; i < m_ChildCount; ++i) m_ChildTransforms[i]->MarkDirty();
        return;
    }
    for (const auto& child : entity().children()) child->m_Transform->MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    m_LocalPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& r) {
    // Kept at unit length, which the conversion to a matrix and the direction getters rely on.
    m_LocalRotation = glm::normalize(r);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    m_LocalScale = s;
    MarkDirty();
}

const glm::mat4& Transform::localToWorldMatrix() const {
    if (m_Dirty) {
        // Translation * rotation * scale, composed directly: the same numbers as the three
        // matrix products, at a fraction of their cost (this runs for every moved transform).
        glm::mat4 local = glm::toMat4(m_LocalRotation);
        // Scaling the first three columns gives rotation * scale, and the fourth is the
        // translation. With position (5,0,0), no rotation and scale 2, the local point (1,0,0)
        // lands on (7,0,0).
        local[0] *= m_LocalScale.x;
        local[1] *= m_LocalScale.y;
        local[2] *= m_LocalScale.z;
        local[3] = glm::vec4(m_LocalPosition, 1.0f);
        const Transform* p = parent();
        m_World = p ? p->localToWorldMatrix() * local : local;
        m_Dirty = false;
    }
    return m_World;
}

// Has a cache of its own, so reading the position of a moved transform builds the parent's matrix
// but not its own.
glm::vec3 Transform::position() const {
    if (!m_Dirty) return glm::vec3(m_World[3]);
    if (m_PositionDirty) {
        // The matrix product's last column, summed in the same order, so the figure is the
        // one the full matrix would give to the last bit.
        const Transform* p = parent();
        if (p) {
            const glm::mat4& pw = p->localToWorldMatrix();
            m_WorldPosition = glm::vec3(pw[0] * m_LocalPosition.x + pw[1] * m_LocalPosition.y +
                                        pw[2] * m_LocalPosition.z + pw[3] * 1.0f);
        } else {
            m_WorldPosition = m_LocalPosition;
        }
        m_PositionDirty = false;
    }
    return m_WorldPosition;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
    if (m_InverseDirty) {
        m_WorldInverse = glm::inverse(localToWorldMatrix());
        m_InverseDirty = false;
    }
    return m_WorldInverse;
}

// Scale is multiplied axis by axis without regard to rotation: a child of scale 3 under a parent
// of (2,1,1) gives (6,3,3). Shear from a rotated child under an uneven scale shows in the matrix
// only.
void Transform::UpdatePose() const {
    const Transform* p = parent();
    m_WorldRotation = p ? p->rotation() * m_LocalRotation : m_LocalRotation;
    m_WorldScale = p ? p->lossyScale() * m_LocalScale : m_LocalScale;
    m_PoseDirty = false;
}

glm::quat Transform::rotation() const {
    if (m_PoseDirty) UpdatePose();
    return m_WorldRotation;
}

glm::vec3 Transform::lossyScale() const {
    if (m_PoseDirty) UpdatePose();
    return m_WorldScale;
}

void Transform::SetPosition(const glm::vec3& p) {
    const Transform* par = parent();
    // Under a parent at (10,0,0) with scale 2 and no rotation, the world point (14,0,0) is stored
    // as (2,0,0).
    m_LocalPosition =
        par ? glm::vec3(par->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p;
    MarkDirty();
}

void Transform::SetRotation(const glm::quat& r) {
    const Transform* par = parent();
    // World rotation is parent * local, so the parent's inverse goes on the left.
    m_LocalRotation = glm::normalize(par ? glm::inverse(par->rotation()) * r : r);
    MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    // Both from the parent's pose as it is now, and one change notice for the two (every
    // walking agent does this each frame).
    const Transform* par = parent();
    if (par) {
        m_LocalRotation = glm::normalize(glm::inverse(par->rotation()) * r);
        m_LocalPosition = glm::vec3(par->worldToLocalMatrix() * glm::vec4(p, 1.0f));
    } else {
        m_LocalRotation = glm::normalize(r);
        m_LocalPosition = p;
    }
    MarkDirty();
}

// World angles in degrees, derived from the quaternion, so they may differ from the angles last
// set while meaning the same rotation.
glm::vec3 Transform::eulerAngles() const {
    return glm::degrees(glm::eulerAngles(rotation()));
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(glm::quat(glm::radians(degrees)));
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

void Transform::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
    glm::vec3 dir = worldTarget - position();
    // The limit is on the squared length, so a target within about 1e-6 units leaves the rotation
    // as it is instead of normalizing a zero vector.
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // Within about 0.8 degrees of the up axis the two directions no longer fix a roll. Looking
    // straight down with up (0,1,0) therefore takes +Z as up.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    SetRotation(glm::quatLookAtLH(dir, up));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}
// Rotation only: unlike TransformPoint, position and scale have no effect and the length is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return rotation() * local;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
}

Transform* Transform::parent() const {
    // m_Parent and m_ParentTransform must change together; builds with assertions on check it at
    // each read.
    assert(m_ParentTransform == (entity().parent() ? &entity().parent()->transform() : nullptr));
    return m_ParentTransform;
}

void Entity::AdoptChild(std::unique_ptr<Entity> child) {
    child->m_Parent = this;
    // Only a root holds the scene; scene() finds it by walking up. Marking dirty and refreshing
    // activity are left to the caller, as SetParent does.
    child->m_Scene = nullptr;
    child->m_Transform->m_ParentTransform = m_Transform;
    // Room for a few from the start: pooled visuals (a slow, a poison) move in and out of an
    // agent in play, and a list growing one step at a time would allocate mid-frame.
    if (m_Children.capacity() < 4) m_Children.reserve(4);
    m_Children.push_back(std::move(child));
    LinkChildTransforms();
}

// Rebuilds the mirror that MarkDirty walks, and has to follow every change to the number or order
// of children. The count is the full one even when the array is too small, and unused slots are
// cleared so that no departed child stays reachable.
void Entity::LinkChildTransforms() {
    Transform& t = *m_Transform;
    t.m_ChildCount = static_cast<int>(m_Children.size());
    const int n = std::min(t.m_ChildCount, Transform::kInlineChildren);
    for (int i = 0; i < n; ++i) t.m_ChildTransforms[i] = m_Children[static_cast<size_t>(i)]->m_Transform;
    for (int i = n; i < Transform::kInlineChildren; ++i) t.m_ChildTransforms[i] = nullptr;
}

int Transform::childCount() const {
    return static_cast<int>(entity().children().size());
}

Transform* Transform::GetChild(int index) const {
    const auto& c = entity().children();
    if (index < 0 || index >= static_cast<int>(c.size())) return nullptr;
    return &c[index]->transform();
}

int Transform::GetSiblingIndex() const {
    const Entity& self = entity();
    const auto* list = self.m_Parent ? &self.m_Parent->m_Children : nullptr;
    // A root answers 0 wherever it stands in its scene's list.
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &self) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    Entity& self = entity();
    auto* list = self.m_Parent ? &self.m_Parent->m_Children : nullptr;
    if (!list || list->empty()) return;
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    auto at = list->begin();
    // Rotating the range between the two places keeps the order of the others. With A B C D,
    // moving A to 2 gives B C A D, and moving D to 1 gives A D B C.
    if (from < to)
        std::rotate(at + from, at + from + 1, at + to + 1);
    else if (to < from)
        std::rotate(at + to, at + from, at + from + 1);
    self.m_Parent->LinkChildTransforms();
}

void Transform::SetAsLastSibling() {
    Entity& self = entity();
    auto* list = self.m_Parent ? &self.m_Parent->m_Children : nullptr;
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const std::unique_ptr<Entity>& e) { return e.get() == &entity(); });
    if (it != list->end()) std::rotate(it, it + 1, list->end());
    self.m_Parent->LinkChildTransforms();
}

namespace {
std::unique_ptr<Entity> TakeFrom(std::vector<std::unique_ptr<Entity>>& list, Entity* e) {
    return Engine::TakeOwned(list, e);
}
}  // namespace

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    Entity& self = entity();
    Entity* target = newParent ? &newParent->entity() : nullptr;
    if (target == self.m_Parent) return;
    // Starts at the target itself, so making an entity its own parent is refused too. The throw
    // comes before anything has changed.
    for (Entity* a = target; a; a = a->m_Parent)
        if (a == &self)
            throw std::invalid_argument("SetParent: '" + self.name +
                                        "' cannot become a child of its own descendant");

    // Read before the links change, since these getters go through the old parent. The scene below
    // is looked up early for the same reason.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    Scene* scene = self.scene();
    Entity* former = self.m_Parent;
    std::unique_ptr<Entity> owned = former ? TakeFrom(former->m_Children, &self)
                                           : (scene ? TakeFrom(scene->m_Roots, &self) : nullptr);
    if (!owned) throw std::logic_error("SetParent: entity '" + self.name + "' has no owner");
    // The former parent must forget the transform, or its MarkDirty would still reach it.
    if (former) former->LinkChildTransforms();

    if (target) {
        target->AdoptChild(std::move(owned));
    } else {
        self.m_Parent = nullptr;
        self.m_Transform->m_ParentTransform = nullptr;
        // A child taken out of a tree that belongs to no scene becomes a root of the active scene.
        Scene* home = scene ? scene : &Engine::instance().activeScene();
        self.m_Scene = home;
        home->m_Roots.push_back(std::move(owned));
    }

    if (worldPositionStays) {
        const Transform* p = parent();
        if (p) {
            m_LocalPosition =
                glm::vec3(p->worldToLocalMatrix() * glm::vec4(worldPos, 1));
            m_LocalRotation = glm::normalize(glm::inverse(p->rotation()) * worldRot);
            const glm::vec3 ps = p->lossyScale();
            // A world scale of 6 under a parent scale of 2 becomes 3. A parent axis of zero gives
            // 0 rather than a division by zero.
            m_LocalScale =
                glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                          ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            m_LocalPosition = worldPos;
            m_LocalRotation = worldRot;
            m_LocalScale = worldScale;
        }
    }
    // Needed even when the local values are kept, because the parent they are relative to has
    // changed. It comes before RefreshActive so that hooks run there read the new pose.
    MarkDirty();
    self.RefreshActive();
}

// ---------------------------------------------------------------- Entity

Entity::Entity() {
    // The transform is held apart from m_Components, so the hook loops do not visit it, and its
    // created flag is set by hand.
    m_TransformOwner = std::make_unique<Transform>();
    m_Transform = m_TransformOwner.get();
    m_Transform->m_Entity = this;
    m_Transform->m_EntityTransform = m_Transform;
    m_Transform->m_Created = true;
}

Entity::~Entity() {
    // Children first, then components, then the transform they may still read.
    m_Children.clear();
    // The inline pointers now lead to freed children; a zero count keeps MarkDirty from following
    // them if a component moves the transform while being destroyed.
    m_Transform->m_ChildCount = 0;
    m_Components.clear();
    m_TransformOwner.reset();
}

Scene* Entity::scene() const {
    const Entity* e = this;
    while (e->m_Parent) e = e->m_Parent;
    return e->m_Scene;
}

bool Entity::isPrototype() const {
    const Entity* e = this;
    while (e->m_Parent) e = e->m_Parent;
    return e->m_PrototypeOf != nullptr;
}

void Entity::SetActive(bool active) {
    if (m_ActiveSelf == active) return;
    m_ActiveSelf = active;
    RefreshActive();
}

// A child follows its parent's cached state, so parents must be refreshed before their children. A
// root follows its scene, and one without a scene stays inactive.
bool Entity::DesiredActive() const {
    if (!m_ActiveSelf || m_Constructing || m_HooksDone) return false;
    if (m_Parent) return m_Parent->m_ActiveInHierarchy;
    return m_Scene && m_Scene->m_Activated;
}

void Entity::RefreshActive() {
    const bool want = DesiredActive();
    if (want != m_ActiveInHierarchy) SetHierarchyActive(want);
}

// The flag is set before the hooks, so a hook that calls SetActive is compared with the new state.
// Each component is created and activated before the next is created, and a disabled one is
// created only. Children follow after the components in both directions.
void Entity::SetHierarchyActive(bool active) {
    m_ActiveInHierarchy = active;
    if (active) {
        // Hooks may add components or change this entity's state: re-check on every step.
        for (size_t i = 0; i < m_Components.size() && m_ActiveInHierarchy; ++i) {
            Component* c = m_Components[i].get();
            c->RunCreate();
            c->RunActivate();
        }
    } else {
        for (size_t i = 0; i < m_Components.size() && !m_ActiveInHierarchy; ++i)
            m_Components[i]->RunDeactivate();
    }
    if (m_ActiveInHierarchy != active) return;  // a hook flipped it back; that call did the rest
    for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->RefreshActive();
}

void Entity::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_Entity = this;
    raw->m_EntityTransform = m_Transform;
    raw->name = name;
    m_Components.push_back(std::move(c));
    // If a hook attaches this during SetHierarchyActive, the component is woken here at once, and
    // the running loop later finds nothing left to do for it. On an inactive entity the hooks wait
    // for activation.
    if (m_ActiveInHierarchy) {
        raw->RunCreate();
        raw->RunActivate();
    }
}

void Entity::RunDestroyHooks() {
    // Keeps DesiredActive false from here on, so a hook or a later refresh cannot wake the entity
    // again.
    m_HooksDone = true;
    for (size_t i = 0; i < m_Components.size(); ++i) m_Components[i]->RunDestroy();
    for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->RunDestroyHooks();
}

// Parts before a slash must match level by level, but the last part is searched at any depth:
// "Arm/Hand" also finds Hand below Arm/Wrist. Direct children win over deeper ones, and where
// siblings share a name the next is tried if the rest of the path fails in the first.
Entity* Entity::FindChild(const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const auto& child : m_Children) {
        if (child->name == head) {
            if (slash == std::string::npos) return child.get();
            if (Entity* e = child->FindChild(path.substr(slash + 1))) return e;
        }
    }
    if (slash == std::string::npos) {
        for (const auto& child : m_Children)
            if (Entity* e = child->FindChild(path)) return e;
    }
    return nullptr;
}

// Moves the whole tree, even when called on a child, because only roots belong to a scene. The
// parent links and pose stay the same, so nothing is marked dirty.
void Entity::DontDestroyOnLoad() {
    Entity* root = this;
    while (root->m_Parent) root = root->m_Parent;
    Engine& engine = Engine::instance();
    Scene* from = root->m_Scene;
    Scene* to = &engine.survivorScene();
    if (!from || from == to) return;
    std::unique_ptr<Entity> owned = TakeFrom(from->m_Roots, root);
    if (!owned) return;
    root->m_Scene = to;
    to->m_Roots.push_back(std::move(owned));
    // Activity depends on the scene of the root, which has just changed.
    root->RefreshActive();
}

Entity* Entity::CreateChild(const std::string& childName) {
    return Engine::instance().CreateEntity(childName, m_Transform);
}

}  // namespace engine
