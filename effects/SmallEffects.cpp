/*
 * Small components that work independently of one another: particle starters, a light sweep on an
 * image, a spinner, a clip player and receivers of animation events. The receivers find their
 * animator at creation, listen to it between activation and deactivation, and map event names to
 * their own methods.
 */
#include "effects/SmallEffects.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/clock.h"

namespace TowerDefense::Effects {

void MobileParticleSelector::OnCreate() {
    if (engine::ParticleSystem* p = defaultParticles.get()) p->entity().SetActive(true);
}

int64_t IntervalParticleSystemPlayer::NowMs() {
    return engine::WallClock().UtcNowMilliseconds();
}

// Seconds become whole milliseconds, 0.25 giving 250; an infinite or NaN interval counts as 0 too,
// since it cannot be rounded to an integer.
int64_t IntervalParticleSystemPlayer::IntervalMs() const {
    // A zero or negative interval would replay every frame: once a frame is as often as it gets.
    return std::isfinite(interval) && interval > 0
               ? static_cast<int64_t>(std::llround(interval * 1000.0))
               : 0;
}

// The first play waits one interval from here.
void IntervalParticleSystemPlayer::OnBeforeFirstTick() {
    m_NextPlayTime = NowMs() + IntervalMs();
}

void IntervalParticleSystemPlayer::OnTick() {
    engine::ParticleSystem* p = particleSystemToPlay.get();
    if (!p) return;
    const int64_t now = NowMs();
    if (m_NextPlayTime > now) return;
    p->Play();
    // Counted from now and not from the missed time, so a long frame brings one play and no burst:
    // due at 5000, seen at 5300 with interval 1, the next is at 6300.
    m_NextPlayTime = now + IntervalMs();
}

engine::Material* SetFlowTexMaterial::TheMaterial() {
    if (!maskableGraphic) maskableGraphic = GetComponent<engine::Image>();
    engine::Image* image = maskableGraphic.get();
    if (!image) return nullptr;
    // A material already on the image is kept, along with its shader.
    if (!image->material) {
        image->material = std::make_shared<engine::Material>();
        image->material->shader = "FlowLight";
    }
    return image->material.get();
}

// Copies the settings once, so later changes to these fields do not reach the material; _UVPosX is
// left to OnActivate and OnTick.
void SetFlowTexMaterial::OnBeforeFirstTick() {
    engine::Material* m = TheMaterial();
    if (!m) return;
    m->SetTexture("_FlowTex", flowTex);
    m->SetColor("_FlowlightColor", tintCol);
    m->SetFloat("_MoveSpeed", speed);
    m->SetFloat("_Power", Power);
    m->SetFloat("_LargeWidth", LargeWidth);
    m->SetFloat("_LittleWidth", LittleWidth);
}

void SetFlowTexMaterial::OnActivate() {
    // Activation restarts the sweep: from -1.5 at 0.03 a frame it reaches about 0 after 50 frames
    // and goes on growing.
    UVPosX = -1.5f;
    if (engine::Material* m = TheMaterial()) m->SetFloat("_UVPosX", UVPosX);
}

void SetFlowTexMaterial::OnTick() {
    UVPosX += 0.03f;
    if (engine::Material* m = TheMaterial()) m->SetFloat("_UVPosX", UVPosX);
}

void Rotator::OnTick() {
    // Added as a turn rather than through Euler angles read back, which flip past 90 degrees
    // and would turn a spinning entity back and forth.
    engine::Transform& t = transform();
    // Multiplying on the right turns about the entity's own axes, and normalizing keeps rounding
    // errors from piling up over many frames.
    t.SetLocalRotation(glm::normalize(t.localRotation() * glm::quat(glm::radians(rotationSpeed))));
}

void PlayAnimation::OnBeforeFirstTick() {
    m_Animation = GetComponent<engine::AnimationPlayer>();
}

// Does nothing before the first tick, as the player is looked up only then.
void PlayAnimation::Play(const std::string& animationName) {
    if (engine::AnimationPlayer* a = m_Animation.get()) a->Play(animationName);
}

void HideScript::OnCreate() {
    ani = GetComponent<engine::Animator>();
}

void HideScript::OnActivate() {
    if (engine::Animator* a = ani.get()) {
        a->SetPlaybackTime(0);
        m_EventSub = a->onAnimationEvent.Subscribe(this, &HideScript::OnAnimationEvent);
    }
}

void HideScript::OnAnimationEvent(const std::string& name) {
    if (name == "hide")
        hide();
    else if (name == "Stop")
        Stop();
    else if (name == "DesDialog")
        DesDialog();
}

void HideScript::hide() {
    entity().SetActive(false);
}

void HideScript::Stop() {
    if (engine::Animator* a = ani.get()) a->SetEnabled(false);
}

void HideScript::DesDialog() {
    engine::Destroy(&entity());
}

void SetAniBool::OnCreate() {
    ani = GetComponent<engine::Animator>();
}

void SetAniBool::OnActivate() {
    if (engine::Animator* a = ani.get())
        m_EventSub = a->onAnimationEvent.Subscribe(this, &SetAniBool::OnAnimationEvent);
}

// Names must match exactly; an event with another name is ignored.
void SetAniBool::OnAnimationEvent(const std::string& name) {
    if (name == "SetnoBuy")
        SetnoBuy();
    else if (name == "SetnoToone")
        SetnoToone();
    else if (name == "SetnoAttack")
        SetnoAttack();
}

void SetAniBool::SetnoBuy() {
    if (engine::Animator* a = ani.get()) a->SetBool("buy", false);
}
void SetAniBool::SetnoToone() {
    if (engine::Animator* a = ani.get()) a->SetBool("toone", false);
}
void SetAniBool::SetnoAttack() {
    if (engine::Animator* a = ani.get()) a->SetBool("attack", false);
}

}  // namespace TowerDefense::Effects
