/*
 * Ends a shot's life by handing its entity to Poolable::TryPool, on contact, below a height limit
 * or when a timer runs out.
 */
#include "health/ShotLifetime.h"

#include "foundations/Poolable.h"

namespace Core::Health {

void ContactDestroyer::OnCreate() {
    m_AttachedCollider = GetComponent<engine::Collider>();
}

void ContactDestroyer::OnTick() {
    // The active check keeps a shot that has already gone back from being pooled again.
    if (entity().activeInHierarchy() && transform().position().y < yDestroyPoint)
        Core::Utilities::Poolable::TryPool(&entity());
}

void ContactDestroyer::OnContact(const engine::Contact&) {
    if (entity().activeInHierarchy()) Core::Utilities::Poolable::TryPool(&entity());
}

void SelfDestroyTimer::OnActivate() {
    if (!timer) {
        timer = std::make_unique<Core::Utilities::Timer>(time, [this] { OnTimeEnd(); });
    }
    // Each activation starts a full period, so a reused entity does not inherit time from its last
    // use.
    timer->Reset();
}

void SelfDestroyTimer::OnTick() {
    if (timer) timer->Tick(engine::Time::deltaTime());
}

void SelfDestroyTimer::OnTimeEnd() {
    death.Raise();
    Core::Utilities::Poolable::TryPool(&entity());
    timer->Reset();
}

}  // namespace Core::Health
