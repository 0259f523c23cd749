#pragma once
#include <memory>

#include "foundations/Timer.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace Core::Health {

// Sends a shot back to its pool when it touches anything or falls below yDestroyPoint.
class ContactDestroyer : public engine::Component {
public:
    float yDestroyPoint = -50;

    void OnCreate() override;
    void OnTick() override;
    void OnContact(const engine::Contact& contact) override;

protected:
    engine::Ref<engine::Collider> m_AttachedCollider;
};

// Sends its entity back to its pool after `time` seconds of being active.
class SelfDestroyTimer : public engine::Component {
public:
    float time = 5;
    std::unique_ptr<Core::Utilities::Timer> timer;
    engine::Event<> death;

    void OnActivate() override;
    void OnTick() override;

protected:
    void OnTimeEnd();
};

}  // namespace Core::Health
