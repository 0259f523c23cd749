/*
 * Moves the placement ghost towards the latest pointer position. Move stores the target and OnTick
 * glides to it, with m_MoveVel carrying the speed between ticks. Initialize and Show clear
 * m_ValidPos, which makes the next Move jump instead of glide.
 */
#include "towers/TowerPlacementGhost.h"

#include "towers/Tower.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::Towers {

namespace {

// Critically damped smoothing towards target over about smoothTime seconds.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float dt) {
    // The floor keeps the division below finite when the smoothing time is zero.
    smoothTime = smoothTime < 0.0001f ? 0.0001f : smoothTime;
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 change = current - target;
    const glm::vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    glm::vec3 output = target + (change + temp) * exp;
    // Never past the target.
    if (glm::dot(target - current, output - target) > 0) {
        output = target;
        velocity = (output - target) / (dt > 0 ? dt : 1.0f);
    }
    return output;
}

}  // namespace

void TowerPlacementGhost::Initialize(Tower* tower) {
    std::vector<engine::ShapeRenderer*> renderers;
    entity().GetComponentsInChildren(renderers, true);
    // Cleared first so that a repeated Initialize doesn't pile up renderers.
    m_MeshRenderers.clear();
    for (auto* r : renderers) m_MeshRenderers.emplace_back(r);
    controller = tower;
    if (UI::GameUI::instanceExists()) UI::GameUI::instance->SetupRadiusVisualizer(tower, &transform());
    ghostCollider = GetComponent<engine::Collider>();
    m_MoveVel = glm::vec3(0.0f);
    m_ValidPos = false;
}

void TowerPlacementGhost::Hide() {
    entity().SetActive(false);
}

void TowerPlacementGhost::Show() {
    // A ghost already showing keeps its glide; resetting here would make it jump on each call.
    if (entity().activeSelf()) return;
    entity().SetActive(true);
    m_MoveVel = glm::vec3(0.0f);
    m_ValidPos = false;
}

void TowerPlacementGhost::Move(const glm::vec3& worldPosition, const glm::quat& rotation, bool) {
    m_TargetPosition = worldPosition;
    if (!m_ValidPos) {
        m_ValidPos = true;
        transform().SetPosition(worldPosition);
    }
    // Rotation is applied at once; position alone is smoothed.
    transform().SetRotation(rotation);
}

void TowerPlacementGhost::OnTick() {
    const glm::vec3 at = transform().position();
    const glm::vec3 d = at - m_TargetPosition;
    // Compares squared lengths, so 0.01 means a distance of 0.1. Inside it the ghost rests and its
    // speed is dropped, so the next glide starts from standstill.
    if (glm::dot(d, d) > 0.01f) {
        transform().SetPosition(
            SmoothDamp(at, m_TargetPosition, m_MoveVel, dampSpeed, engine::Time::deltaTime()));
    } else {
        m_MoveVel = glm::vec3(0.0f);
    }
}

}  // namespace TowerDefense::Towers
