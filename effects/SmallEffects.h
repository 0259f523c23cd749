#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/anim/animation.h"
#include "platform/core/engine.h"
#include "platform/render/effects.h"
#include "platform/ui/ui.h"

namespace TowerDefense::Effects {

// Switches on the effect's default particle set (the one every device can afford).
class MobileParticleSelector : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> defaultParticles;
    void OnCreate() override;
};

// Replays a particle system every `interval` seconds of wall-clock time, also while the game
// is paused (an idle screen keeps sparkling).
class IntervalParticleSystemPlayer : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> particleSystemToPlay;
    float interval = 1;
    void OnBeforeFirstTick() override;
    void OnTick() override;

    int64_t m_NextPlayTime = 0;  // wall clock, milliseconds

private:
    static int64_t NowMs();
    int64_t IntervalMs() const;
};

// A flowing light over an interface image: sets the image's "FlowLight" program up once and
// sweeps it across a little every frame (per frame, not per second, as the look was tuned).
class SetFlowTexMaterial : public engine::Component {
public:
    engine::Ref<engine::Image> maskableGraphic;  // the own entity's image when empty
    std::string flowTex;                         // sprite name of the band's texture
    engine::Color tintCol{1, 1, 1, 1};
    float speed = 13;
    float Power = 0.3f;
    float LargeWidth = 0.005f;
    float LittleWidth = 0.0004f;
    float UVPosX = 0;  // run time

    void OnBeforeFirstTick() override;
    void OnActivate() override;
    void OnTick() override;

private:
    engine::Material* TheMaterial();
};

// Turns the entity by a constant number of degrees each frame.
class Rotator : public engine::Component {
public:
    glm::vec3 rotationSpeed{0.0f};
    void OnTick() override;
};

// Plays a named clip of the own animation player (for event hooks).
class PlayAnimation : public engine::Component {
public:
    void OnBeforeFirstTick() override;
    void Play(const std::string& animationName);

    engine::Ref<engine::AnimationPlayer> m_Animation;
};

// Receives a dialog animation's events: "hide" deactivates the entity, "Stop" stops the
// animator, "DesDialog" destroys the entity.
class HideScript : public engine::Component {
public:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override { m_EventSub.Reset(); }
    void hide();
    void Stop();
    void DesDialog();

    engine::Ref<engine::Animator> ani;

private:
    void OnAnimationEvent(const std::string& name);
    engine::Subscription m_EventSub;
};

// Receives a tower model's animation events and clears the action flags when the clip of the
// action is done: "SetnoBuy", "SetnoToone", "SetnoAttack" set "buy", "toone", "attack" false.
class SetAniBool : public engine::Component {
public:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override { m_EventSub.Reset(); }
    void SetnoBuy();
    void SetnoToone();
    void SetnoAttack();

    engine::Ref<engine::Animator> ani;

private:
    void OnAnimationEvent(const std::string& name);
    engine::Subscription m_EventSub;
};

}  // namespace TowerDefense::Effects
