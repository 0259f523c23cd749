#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "foundations/Timer.h"
#include "health/Damager.h"
#include "health/Targetable.h"

namespace TowerDefense::Agents {
class SlowDamager;
class PoisoningDamager;
}  // namespace TowerDefense::Agents

namespace TowerDefense::Towers::Projectiles {

// A pooled instant hit that lands `delay` seconds after its launch on the enemy it was aimed
// at, wherever that enemy went. It goes back to its pool at the moment of impact.
class HitscanAttack : public engine::Component {
public:
    float delay = 0.1f;
    std::unique_ptr<Core::Utilities::Timer> m_Timer;
    engine::Ref<Core::Health::Targetable> m_Enemy;
    Core::Health::Damager* m_Damager = nullptr;
    glm::vec3 m_Origin{0.0f};
    bool m_PauseTimer = true;
    int m_TowerInstanceID = 0;
    Agents::SlowDamager* m_SlowDamager = nullptr;
    Agents::PoisoningDamager* m_PoisoningDamager = nullptr;

    void AttackEnemy(const glm::vec3& origin, Core::Health::Targetable* enemy,
                     int id);

    void OnCreate() override;
    void OnTick() override;

protected:
    void DealDamage();
};

}  // namespace TowerDefense::Towers::Projectiles
