#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/render_data.h"
#include "platform/physics/physics.h"

namespace TowerDefense::Towers {

class Tower;

// The stand-in that follows the pointer while a tower is being placed: it jumps to its first
// target after being shown and glides to later ones.
class TowerPlacementGhost : public engine::Component {
public:
    engine::Ref<Tower> controller;
    engine::Ref<engine::Entity> radiusVisualizer;
    float radiusVisualizerHeight = 0.02f;
    float dampSpeed = 0.075f;
    std::vector<engine::Ref<engine::ShapeRenderer>> m_MeshRenderers;
    glm::vec3 m_MoveVel{0.0f};
    glm::vec3 m_TargetPosition{0.0f};
    bool m_ValidPos = false;
    engine::Ref<engine::Collider> ghostCollider;

    virtual void Initialize(Tower* tower);
    virtual void Hide();
    virtual void Show();
    virtual void Move(const glm::vec3& worldPosition, const glm::quat& rotation,
                      bool validLocation);
    void OnTick() override;
};

}  // namespace TowerDefense::Towers
