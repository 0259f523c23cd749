#pragma once
#include <vector>

#include "health/Damageable.h"
#include "platform/core/engine.h"

namespace TowerDefense::Effects {

// A decoration placed where a hit landed, told about the hit.
class HitObject : public engine::Component {
public:
    virtual void SetHitInfo(const Core::Health::HitInfo& hit) = 0;
};

// Places a (not pooled) copy of a decoration at the point of a hit; reached through event
// hooks such as a DamageableListener's `hit`.
class HitObjectSpawner : public engine::Component {
public:
    virtual const engine::Template* GetEntityToInstantiate() = 0;
    // The copy, or null when there is nothing to place.
    virtual engine::Entity* InstantiateHitObject(const Core::Health::HitInfo& hit);
};

class SingleHitObjectSpawner : public HitObjectSpawner {
public:
    const engine::Template* entityToSpawn = nullptr;
    const engine::Template* GetEntityToInstantiate() override { return entityToSpawn; }
};

struct WeightedObject {
    const engine::Template* entity = nullptr;
    int weight = 1;
};

struct WeightedObjectList {
    std::vector<WeightedObject> weightedItems;
    int m_WeightSum = -1;  // computed on first use
    const engine::Template* WeightedSelection();
};

class RandomHitObjectSpawner : public HitObjectSpawner {
public:
    WeightedObjectList objectList;
    const engine::Template* GetEntityToInstantiate() override {
        return objectList.WeightedSelection();
    }
};

}  // namespace TowerDefense::Effects
