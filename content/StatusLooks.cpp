#include "content/StatusLooks.h"

#include "effects/StatusEffectLook.h"
#include "foundations/Poolable.h"
#include "platform/core/render_data.h"
#include "platform/render/effects.h"

namespace content {

namespace {

using engine::Color;
using engine::Entity;

// A flat ring of colour on the ground under the host.
engine::ShapeRenderer* GroundMark(Entity& e, unsigned rgba, float diameter) {
    auto* disc = e.AddComponent<engine::ShapeRenderer>();
    disc->primitive = engine::ShapePrimitive::Disc;
    disc->color = Color::FromRGBA(rgba);
    disc->size = {diameter, 0.02f, diameter};
    disc->offset = {0, 0.08f, 0};
    return disc;
}

// A steady drift of small particles around the host: snow falls, poison and boosts rise.
void Drift(Entity& e, unsigned from, unsigned to, float rate, float rise, float radius,
           float height) {
    Entity* p = e.CreateChild("Drift");
    p->transform().SetLocalPosition({0, height, 0});
    auto* ps = p->AddComponent<engine::ParticleSystem>();
    ps->loop = true;
    ps->rateOverTime = rate;
    ps->startLifetime = 0.9f;
    ps->startSpeed = 0.4f;
    ps->startSize = 0.22f;
    ps->endSizeFactor = 0.5f;
    ps->startColor = Color::FromRGBA(from);
    ps->endColor = Color::FromRGBA(to);
    ps->gravity = -rise / 9.81f;
    ps->shape = engine::ParticleSystem::ShapeKind::Sphere;
    ps->shapeRadius = radius;
    ps->maxParticles = 24;
}

}  // namespace

// The effect's mark from the icon table, beside its host's face (StatusEffectLook places it).
void Mark(Entity& e, const char* icon) {
    auto* label = e.AddComponent<engine::WorldLabel>();
    label->icon = icon;
    label->iconSize = 30.0f;
    label->color = Color::FromRGBA(0xffffffff);
    // Where the host has no shape of its own (a tower, whose model is its level's): above the
    // model's shoulder.
    label->offset = {1.6f, 2.8f, 0.0f};
}

void BuildStatusEffect(Entity& e) {
    e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 16;
    auto* look = e.AddComponent<TowerDefense::Effects::StatusEffectLook>();

    // Frozen: a pale glaze of ice over the whole body, frost on the ground, snow falling.
    Entity* frozen = e.CreateChild("Frozen");
    auto* ice = frozen->AddComponent<engine::ShapeRenderer>();
    ice->primitive = engine::ShapePrimitive::Box;
    ice->color = Color::FromRGBA(0x8fe3ffeb);
    GroundMark(*frozen, 0xf2fbffff, 3.0f);
    Drift(*frozen, 0xffffffff, 0xd6f3ff00, 14, -1.2f, 0.9f, 2.4f);
    Mark(*frozen, "statusFrozen");
    look->frozen = frozen;
    look->ice = ice;

    // Slowed: a blue ring at the feet and a few flakes.
    Entity* slowed = e.CreateChild("Slowed");
    GroundMark(*slowed, 0x5dade2c8, 2.2f);
    Drift(*slowed, 0xd6eaf8ff, 0xaed6f100, 5, -0.8f, 0.7f, 2.0f);
    Mark(*slowed, "statusSlowed");
    look->slowed = slowed;

    // Poisoned: green bubbles rising.
    Entity* poisoned = e.CreateChild("Poisoned");
    GroundMark(*poisoned, 0x27ae60a0, 1.8f);
    Drift(*poisoned, 0x58d68dff, 0x1e844900, 8, 1.5f, 0.5f, 0.6f);
    Mark(*poisoned, "statusPoisoned");
    look->poisoned = poisoned;

    // A tower's boosts: a wide glowing ring and sparks rising, red for damage, gold for speed.
    Entity* uplift = e.CreateChild("Uplift");
    GroundMark(*uplift, 0xe74c3cb0, 3.6f);
    Drift(*uplift, 0xf5b7b1ff, 0xe74c3c00, 14, 2.5f, 1.2f, 0.5f);
    Mark(*uplift, "statusUplift");
    look->uplift = uplift;
    Entity* inspire = e.CreateChild("Inspire");
    GroundMark(*inspire, 0xf4d03fb0, 3.6f);
    Drift(*inspire, 0xfcf3cfff, 0xf1c40f00, 14, 2.5f, 1.2f, 0.5f);
    Mark(*inspire, "statusInspire");
    look->inspire = inspire;

    for (Entity* child : {frozen, slowed, poisoned, uplift, inspire}) child->SetActive(false);
}

}  // namespace content
