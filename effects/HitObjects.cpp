/*
 * Spawns a template's copy at the point of a hit and passes the hit on to its components, and
 * picks templates at random by weight. Either step may yield null, which means that nothing is
 * placed.
 */
#include "effects/HitObjects.h"

#include <algorithm>
#include <cstdint>

#include "foundations/IListExtensions.h"
#include "platform/core/log.h"

namespace TowerDefense::Effects {

engine::Entity* HitObjectSpawner::InstantiateHitObject(const Core::Health::HitInfo& hit) {
    const engine::Template* t = GetEntityToInstantiate();
    if (!t) return nullptr;
    engine::Entity* copy =
        engine::Engine::instance().Instantiate(*t, hit.damagePoint(), glm::quat(1, 0, 0, 0));
    if (!copy) return nullptr;
    std::vector<HitObject*> objects;
    copy->GetComponentsInChildren(objects, true);
    for (HitObject* o : objects) o->SetHitInfo(hit);
    return copy;
}

const engine::Template* WeightedObjectList::WeightedSelection() {
    // A negative sum means not yet computed. The total is kept after the first pick, so later
    // edits to the items' weights do not change it.
    if (m_WeightSum < 0) {
        long long sum = 0;
        for (const WeightedObject& o : weightedItems) sum += std::max(0, o.weight);
        m_WeightSum = static_cast<int>(std::min<long long>(sum, INT32_MAX));
    }
    // Nothing to pick (no items, or no weight at all) places nothing rather than failing a hit.
    if (weightedItems.empty() || m_WeightSum < 1) {
        engine::Log::Warning("[EFFECTS] A random hit object list has nothing to pick");
        return nullptr;
    }
    // Weights are clamped here just as in the sum, so both agree: 3, -2 and 5 total 8, and the
    // second item adds nothing.
    return Core::Extensions::IListExtensions::WeightedSelection(
               weightedItems, m_WeightSum,
               [](const WeightedObject& o) { return std::max(0, o.weight); })
        .entity;
}

}  // namespace TowerDefense::Effects
