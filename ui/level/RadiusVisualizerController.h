#pragma once
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/render_data.h"

namespace TowerDefense::Towers {
class Tower;
}

namespace TowerDefense::UI {

// The range rings of a selected or carried tower: one ring per radius provider of the tower's
// level (its attack and passive affectors), drawn flat around the tower or its ghost.
//
// The rings stay children of the controller and follow their tower (or ghost) each late tick
// instead of being parented to it: a ghost or a sold tower is destroyed with everything under
// it, and a ring destroyed that way would be lost to the list for good. Each late tick also
// reads the providers' radius again, so a buff that widens a tower's reach while its ring is
// shown (a range badge) widens the ring at once. What the ring shows is exactly what
// ITowerRadiusProvider::effectRadius answers: that is the one place a range buff must show.
class RadiusVisualizerController : public engine::Component {
public:
    // --- authored ---
    const engine::Template* ringTemplate = nullptr;
    float radiusVisualizerHeight = 0.02f;
    glm::vec3 localEuler{0.0f};  // degrees

    // --- state ---
    std::vector<engine::Ref<engine::Entity>> m_RadiusVisualizers;  // grows on demand

    // Shows the rings of the tower's current level around ghost, or around the tower itself
    // when ghost is null. A tower that is only a template's prototype (a build ghost) shows the
    // radii its template was authored with, widened by its type's range badges.
    void SetupRadiusVisualizers(const Towers::Tower* tower, engine::Transform* ghost = nullptr);
    void HideRadiusVisualizers();

    // Rings shown now, and the radius ring i draws (0 past the shown ones).
    int shownCount() const { return static_cast<int>(m_Shown.size()); }
    float shownRadius(int i) const;
    const Towers::Tower* shownTower() const { return m_Tower.get(); }

    void OnLateTick() override;
    void OnDestroy() override { HideRadiusVisualizers(); }

private:
    struct Shown {
        engine::Ref<engine::Component> provider;  // a live affector; empty for a prototype
        float radius = 0;
    };
    engine::Entity* RingAt(size_t index);
    void Place(engine::Entity& ring, const Shown& shown) const;
    std::vector<Shown> m_Shown;
    engine::Ref<engine::Transform> m_Follow;
    engine::Ref<const Towers::Tower> m_Tower;
};

}  // namespace TowerDefense::UI
