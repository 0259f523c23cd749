#include "effects/StatusEffectLook.h"

#include "agents/AgentEffects.h"
#include "agents/TowerEffects.h"

#include <cmath>
#include <vector>

#include "platform/render/effects.h"

namespace TowerDefense::Effects {

namespace {

// Below this a slowed agent no longer visibly moves: it is frozen.
constexpr float kFrozenFactor = 0.05f;

}  // namespace

namespace {

// The look of `comp` if it is a status effect whose visual `fx` is, else None; the slow's look
// is its kind (Slowed) whatever its current strength.
StatusLook KindOf(const engine::Component& comp, const engine::Entity& fx) {
    if (const auto* e = dynamic_cast<const Agents::AgentEffect*>(&comp)) {
        if (e->visual() != &fx) return StatusLook::None;
        if (dynamic_cast<const Agents::AgentSlower*>(e)) return StatusLook::Slowed;
        if (dynamic_cast<const Agents::AgentPoisoning*>(e)) return StatusLook::Poisoned;
    } else if (const auto* t = dynamic_cast<const Agents::TowerEffect*>(&comp)) {
        if (t->visual() != &fx) return StatusLook::None;
        if (dynamic_cast<const Agents::AgentUplift*>(t)) return StatusLook::Uplift;
        if (dynamic_cast<const Agents::AgentFiringSpeed*>(t)) return StatusLook::Inspire;
    }
    return StatusLook::None;
}

// The visual an owner of that kind holds now, without asking the type again.
const engine::Entity* VisualOf(const engine::Component& owner, StatusLook kind) {
    if (kind == StatusLook::Slowed || kind == StatusLook::Poisoned)
        return static_cast<const Agents::AgentEffect&>(owner).visual();
    return static_cast<const Agents::TowerEffect&>(owner).visual();
}

// The owner's look now: a slow whose strongest factor stops the agent reads as frozen.
StatusLook LookNow(const engine::Component& owner, StatusLook kind) {
    if (kind != StatusLook::Slowed) return kind;
    const auto& slow = static_cast<const Agents::AgentSlower&>(owner);
    return slow.m_CurrentEffects.min_or(1.0f) < kFrozenFactor ? StatusLook::Frozen
                                                               : StatusLook::Slowed;
}

// The first live effect on fx's parent whose visual fx is, with its kind; null when none.
const engine::Component* FindOwner(const engine::Entity& fx, StatusLook& kind) {
    kind = StatusLook::None;
    const engine::Transform* parent = fx.transform().parent();
    if (!parent) return nullptr;
    for (const auto& c : parent->entity().components()) {
        const engine::Component* comp = c.get();
        if (comp->IsDestroyRequested()) continue;
        kind = KindOf(*comp, fx);
        if (kind != StatusLook::None) return comp;
    }
    return nullptr;
}

}  // namespace

StatusLook StatusLookOf(const engine::Entity& fx) {
    StatusLook kind;
    const engine::Component* owner = FindOwner(fx, kind);
    return owner ? LookNow(*owner, kind) : StatusLook::None;
}

void StatusEffectLook::OnTick() {
    // The remembered owner still counts while it lives on this visual's host, is not ending
    // and still holds this visual; otherwise look again.
    const engine::Component* owner = m_Owner.get();
    const engine::Transform* parent = transform().parent();
    if (owner && (!parent || &owner->entity() != &parent->entity() ||
                  owner->IsDestroyRequested() || VisualOf(*owner, m_OwnerKind) != &entity()))
        owner = nullptr;
    if (!owner) {
        owner = FindOwner(entity(), m_OwnerKind);
        m_Owner.Reset(const_cast<engine::Component*>(owner));
    }
    const StatusLook now = owner ? LookNow(*owner, m_OwnerKind) : StatusLook::None;
    if (now != m_Shown) Show(now);
}

void StatusEffectLook::OnCreate() {
    // The looks are built hidden and first shown in play: their particles get room now, while
    // the pool makes this copy.
    std::vector<engine::ParticleSystem*> systems;
    entity().GetComponentsInChildren(systems, true);
    for (engine::ParticleSystem* ps : systems) ps->Reserve();
}

void StatusEffectLook::Show(StatusLook look) {
    m_Shown = look;
    const std::pair<engine::Entity*, StatusLook> children[] = {
        {frozen.get(), StatusLook::Frozen},     {slowed.get(), StatusLook::Slowed},
        {poisoned.get(), StatusLook::Poisoned}, {uplift.get(), StatusLook::Uplift},
        {inspire.get(), StatusLook::Inspire}};
    for (const auto& [child, which] : children) {
        if (!child) continue;
        if (child->activeSelf() != (which == look)) child->SetActive(which == look);
        if (which == look) PlaceMark(*child);
    }
    if (look == StatusLook::Frozen) FitIce();
}

void StatusEffectLook::PlaceMark(engine::Entity& child) {
    auto* mark = child.GetComponent<engine::WorldLabel>();
    const engine::Transform* parent = transform().parent();
    if (!mark || !parent) return;
    const auto* host = parent->entity().GetComponent<engine::ShapeRenderer>();
    if (!host) return;
    const glm::vec3 hostSize = parent->lossyScale() * host->size;
    const glm::vec3 shoulder =
        parent->TransformPoint(host->offset) +
        glm::vec3(hostSize.x * 0.5f + 0.5f, hostSize.y * 0.35f, 0.0f);
    // A label's offset is a world distance from its entity.
    mark->offset = shoulder - child.transform().position();
}

// The ice is a little larger than the host's shape and a little above its middle: drawn after
// the host (nearer to a camera that looks down), it covers it like a glaze.
void StatusEffectLook::FitIce() {
    engine::ShapeRenderer* block = ice.get();
    const engine::Transform* parent = transform().parent();
    if (!block || !parent) return;
    const auto* host = parent->entity().GetComponent<engine::ShapeRenderer>();
    if (!host) return;
    const engine::Transform& own = block->transform();
    const glm::vec3 hostCentre = parent->TransformPoint(host->offset);
    const glm::vec3 hostSize = parent->lossyScale() * host->size;
    const glm::vec3 scale = own.lossyScale();
    auto safe = [](float v) { return std::abs(v) > 1e-4f ? v : 1.0f; };
    const glm::vec3 inv(1.0f / safe(scale.x), 1.0f / safe(scale.y), 1.0f / safe(scale.z));
    block->size = hostSize * 1.25f * inv;
    block->offset =
        own.InverseTransformPoint(hostCentre + glm::vec3(0.0f, hostSize.y * 0.08f, 0.0f));
}

}  // namespace TowerDefense::Effects
