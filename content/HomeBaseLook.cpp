/*
 * Adds to a home base entity the parts that show and sound its state. DressHomeBase creates child
 * entities for the flag, particles and voices, then hands the charge and attack effects to
 * PlayerHomeBase; nothing here starts those. The fall is wired apart from them: FallSound
 * subscribes to the base's died event, and a DeathEffect receives the base and the pooled collapse
 * template. An entity without a PlayerHomeBase is left as it was.
 */
#include "content/HomeBaseLook.h"

#include <memory>

#include "content/Presentation.h"
#include "effects/HealthBarLink.h"
#include "effects/SmallEffects.h"
#include "foundations/Poolable.h"
#include "health/HealthPresentation.h"
#include "health/ShotLifetime.h"
#include "level/PlayerHomeBase.h"
#include "platform/audio/audio.h"
#include "platform/render/effects.h"
#include "towers/RandomAudioSource.h"

namespace content {

namespace {

using engine::Color;
using engine::Entity;

// The collapse: one big burst of rubble-coloured particles, pooled.
const engine::Template& CollapseEffect() {
    // Built on the first call and never freed, so the address given to a DeathEffect stays valid
    // until the program ends.
    static const auto* t = new engine::Template("HomeBaseCollapse", [](Entity& e) {
        e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 1;
        auto* p = e.AddComponent<engine::ParticleSystem>();
        p->loop = false;
        p->duration = 0.4f;
        p->rateOverTime = 0;
        // With the rate at zero, all 80 particles come from this burst at time zero, which stays
        // under the cap of 120.
        p->bursts = {{0.0f, 80}};
        p->startLifetime = 1.2f;
        p->startSpeed = 7;
        p->startSize = 0.6f;
        p->gravity = 0.6f;
        p->maxParticles = 120;
        p->startColor = Color::FromRGBA(0x9fb4d8ff);
        p->endColor = Color{0.35f, 0.35f, 0.4f, 0};
        p->shape = engine::ParticleSystem::ShapeKind::Sphere;
        // Must outlast the particles: the burst at 0 s with a 1.2 s lifetime is over well before 2
        // s. A shorter time would cut the cloud off.
        e.AddComponent<Core::Health::SelfDestroyTimer>()->time = 2;
    });
    return *t;
}

// Each effect gets a child entity of its own, so several can sit on one base, each at its own
// offset in the base's local space.
engine::ParticleSystem* Particles(Entity& parent, const char* name, glm::vec3 at) {
    Entity* e = engine::Engine::instance().CreateEntity(name, &parent.transform());
    e->transform().SetLocalPosition(at);
    return e->AddComponent<engine::ParticleSystem>();
}

// The clip list holds a single entry, so the random choice always falls on the given clip. The
// child entity keeps each voice's AudioSource apart from the others.
TowerDefense::Towers::RandomAudioSource* Voice(Entity& parent, const char* name, const char* clip) {
    Entity* e = engine::Engine::instance().CreateEntity(name, &parent.transform());
    e->AddComponent<engine::AudioSource>();
    auto* voice = e->AddComponent<TowerDefense::Towers::RandomAudioSource>();
    voice->clips.weightedItems = {{Sound(clip), 1}};
    return voice;
}

// Plays the fall when the base's health runs out.
class FallSound final : public engine::Component {
public:
    // Filled in by DressHomeBase after the component is added. The handler reads it only when the
    // base dies, so it need not be set at activation.
    engine::Ref<TowerDefense::Towers::RandomAudioSource> voice;
    void OnActivate() override {
        // Looks for the base on the same entity; without one there is no subscription and the
        // component stays silent.
        if (auto* base = GetComponent<TowerDefense::Level::PlayerHomeBase>())
            m_Died = base->configuration.died.Subscribe([this](Core::Health::HealthChangeInfo) {
                if (voice) voice->PlayRandomClip();
            });
    }
    // The handler captures this, so the subscription must end with the activation; otherwise a
    // later death could call into an inactive or destroyed component.
    void OnDeactivate() override { m_Died.Reset(); }

private:
    engine::Subscription m_Died;
};

}  // namespace

void DressHomeBase(Entity& home) {
    auto* base = home.GetComponent<TowerDefense::Level::PlayerHomeBase>();
    if (!base) return;
    engine::Engine& eng = engine::Engine::instance();

    // Its health, always shown: the player watches it through the whole level.
    auto* bar = home.AddComponent<engine::WorldBar>();
    bar->offset = {0, 2.6f, 0};
    bar->width = 70;
    bar->height = 9;
    bar->fillColor = Color::FromRGBA(0x4fc3f7ff);
    auto* link = home.AddComponent<TowerDefense::Effects::HealthBarLink>();
    link->damageable = base;
    link->bar = bar;

    // A flag turning on the roof, and a glint every few seconds, even while paused.
    Entity* flag = eng.CreateEntity("Flag", &home.transform());
    flag->transform().SetLocalPosition({0, 1.6f, 0});
    flag->AddComponent<TowerDefense::Effects::Rotator>()->rotationSpeed = {0, 1.5f, 0};
    Entity* cloth = eng.CreateEntity("Cloth", &flag->transform());
    // Half of the cloth's 0.9 width, so its inner edge lies on the pole's axis. As a child of the
    // flag it swings round the pole when the flag turns.
    cloth->transform().SetLocalPosition({0.45f, 0.35f, 0});
    auto* clothLook = cloth->AddComponent<engine::ShapeRenderer>();
    clothLook->primitive = engine::ShapePrimitive::Box;
    clothLook->size = {0.9f, 0.5f, 0.08f};
    clothLook->color = Color::FromRGBA(0xf5c542ff);
    auto* pole = flag->AddComponent<engine::ShapeRenderer>();
    pole->primitive = engine::ShapePrimitive::Cylinder;
    pole->size = {0.1f, 1.2f, 0.1f};
    pole->color = Color::FromRGBA(0xe0e0e0ff);
    engine::ParticleSystem* glint = Particles(home, "Glint", {0, 2.3f, 0});
    glint->playOnAwake = false;
    glint->loop = false;
    // Scaled particles would hang still while the time scale is zero.
    glint->useUnscaledTime = true;
    glint->duration = 0.2f;
    glint->rateOverTime = 0;
    glint->bursts = {{0.0f, 10}};
    glint->startLifetime = 0.5f;
    glint->startSpeed = 1.5f;
    glint->startColor = Color::FromRGBA(0xfff59dff);
    glint->endColor = Color{1, 1, 0.8f, 0};
    glint->shape = engine::ParticleSystem::ShapeKind::Sphere;
    auto* glinter = home.AddComponent<TowerDefense::Effects::IntervalParticleSystemPlayer>();
    // The glint neither loops nor plays on awake, so its repeats depend on this player.
    glinter->particleSystemToPlay = glint;
    glinter->interval = 4;

    // Attackers at the door: a red glow rising round the walls and an alarm.
    engine::ParticleSystem* charge = Particles(home, "ChargeEffect", {0, 0.2f, 0});
    charge->playOnAwake = false;
    // A steady stream in place of a burst: 40 a second living 0.8 s keeps about 32 particles in
    // the air.
    charge->rateOverTime = 40;
    charge->startLifetime = 0.8f;
    charge->startSpeed = 2.5f;
    charge->startSize = 0.35f;
    charge->shapeRadius = 1.6f;
    charge->coneAngle = 10;
    charge->startColor = Color::FromRGBA(0xff5252ff);
    charge->endColor = Color{1, 0.3f, 0.2f, 0};
    base->chargePfx = charge;
    base->chargeSound = Voice(home, "ChargeSound", "alarm");

    // Hurt: a burst of sparks and a blow.
    engine::ParticleSystem* hurt = Particles(home, "AttackEffect", {0, 1.2f, 0});
    hurt->playOnAwake = false;
    // One hit gives one burst of 30; without this the system would keep repeating it.
    hurt->loop = false;
    hurt->duration = 0.2f;
    hurt->rateOverTime = 0;
    hurt->bursts = {{0.0f, 30}};
    hurt->startLifetime = 0.5f;
    hurt->startSpeed = 5;
    hurt->startColor = Color::FromRGBA(0xffab40ff);
    hurt->shape = engine::ParticleSystem::ShapeKind::Sphere;
    base->attackPfx = hurt;
    base->attackSound = Voice(home, "AttackSound", "baseHit");

    // The collapse: a long fall and a cloud of rubble.
    home.AddComponent<FallSound>()->voice = Voice(home, "FallSound", "baseFall");
    auto* death = home.AddComponent<Core::Health::DeathEffect>();
    // The same base that FallSound listens to, so the collapse and its sound both follow from one
    // death.
    death->damageableBehaviour = base;
    death->deathParticleSystemTemplate = &CollapseEffect();
    death->deathEffectOffset = {0, 1, 0};
}

}  // namespace content
