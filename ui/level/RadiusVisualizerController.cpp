#include "ui/level/RadiusVisualizerController.h"

#include <glm/gtc/quaternion.hpp>

#include "progression/GameManager.h"
#include "towers/Affectors.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"

namespace TowerDefense::UI {

namespace {

using Affectors::ITowerRadiusProvider;

// The providers of a prototype's level template, in the order a live level lists them.
void PrototypeProviders(const engine::Entity& entity, std::vector<ITowerRadiusProvider*>& out) {
    for (const auto& c : entity.components())
        if (auto* p = dynamic_cast<ITowerRadiusProvider*>(c.get())) out.push_back(p);
    for (const auto& child : entity.children()) PrototypeProviders(*child, out);
}

}  // namespace

void RadiusVisualizerController::SetupRadiusVisualizers(const Towers::Tower* tower,
                                                       engine::Transform* ghost) {
    HideRadiusVisualizers();
    if (!tower) return;
    std::vector<ITowerRadiusProvider*> providers;
    bool live = false;
    if (Towers::TowerLevel* level = tower->currentTowerLevel.get()) {
        providers = level->GetRadiusVisualizers();
        live = true;
    } else if (tower->currentLevel >= 0 &&
               tower->currentLevel < static_cast<int>(tower->levels.size()) &&
               tower->levels[static_cast<size_t>(tower->currentLevel)]) {
        PrototypeProviders(tower->levels[static_cast<size_t>(tower->currentLevel)]->prototype(),
                           providers);
    }
    GameManager* profile = GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
    const float prototypeFactor = !live && profile ? profile->RangeBuffFactor(tower->TypeLevel) : 1.0f;
    m_Follow = ghost ? ghost : &const_cast<Towers::Tower*>(tower)->transform();
    m_Tower = tower;
    for (size_t i = 0; i < providers.size(); ++i) {
        engine::Entity* ring = RingAt(i);
        if (!ring) break;
        Shown shown;
        if (live) shown.provider = dynamic_cast<engine::Component*>(providers[i]);
        // A live level's reach has its badges in it already; a prototype's gets them here.
        shown.radius = providers[i]->effectRadius() * (live ? 1.0f : prototypeFactor);
        // The ring takes the provider's colour and keeps its own authored opacity, so a ring
        // made of a faint fill and a clear edge stays that way in every tower's colour.
        const engine::Color c = providers[i]->effectColor();
        std::vector<engine::ShapeRenderer*> looks;
        ring->GetComponentsInChildren(looks, true);
        for (engine::ShapeRenderer* look : looks) look->color = {c.r, c.g, c.b, look->color.a};
        ring->SetActive(true);
        Place(*ring, shown);
        m_Shown.push_back(shown);
    }
}

engine::Entity* RadiusVisualizerController::RingAt(size_t index) {
    // Rings destroyed behind the controller's back (a scene's teardown) are made again.
    while (index < m_RadiusVisualizers.size() && !m_RadiusVisualizers[index])
        m_RadiusVisualizers.erase(m_RadiusVisualizers.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < m_RadiusVisualizers.size()) return m_RadiusVisualizers[index].get();
    if (!ringTemplate) return nullptr;
    engine::Entity* ring = engine::Engine::instance().Instantiate(*ringTemplate, &transform());
    if (!ring) return nullptr;
    m_RadiusVisualizers.emplace_back(ring);
    return ring;
}

float RadiusVisualizerController::shownRadius(int i) const {
    return i >= 0 && i < shownCount() ? m_Shown[static_cast<size_t>(i)].radius : 0.0f;
}

void RadiusVisualizerController::Place(engine::Entity& ring, const Shown& shown) const {
    const engine::Transform* follow = m_Follow.get();
    if (!follow) return;
    ring.transform().SetPosition(follow->position() + glm::vec3(0, radiusVisualizerHeight, 0));
    ring.transform().SetRotation(glm::quat(glm::radians(localEuler)));
    ring.transform().SetLocalScale(glm::vec3(2.0f * shown.radius));
}

void RadiusVisualizerController::HideRadiusVisualizers() {
    m_Shown.clear();
    m_Follow.Reset();
    m_Tower.Reset();
    for (const auto& ref : m_RadiusVisualizers)
        if (engine::Entity* ring = ref.get()) ring->SetActive(false);
}

void RadiusVisualizerController::OnLateTick() {
    if (m_Shown.empty()) return;
    // What the rings went round is gone (a ghost put away, a tower sold): so are they.
    if (!m_Follow) {
        HideRadiusVisualizers();
        return;
    }
    for (size_t i = 0; i < m_Shown.size() && i < m_RadiusVisualizers.size(); ++i) {
        Shown& shown = m_Shown[i];
        if (shown.provider)
            if (auto* p = dynamic_cast<Affectors::ITowerRadiusProvider*>(shown.provider.get()))
                shown.radius = p->effectRadius();
        if (engine::Entity* ring = m_RadiusVisualizers[i].get()) Place(*ring, shown);
    }
}

}  // namespace TowerDefense::UI
