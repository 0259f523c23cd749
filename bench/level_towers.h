#pragma once
// The game's own towers on pads beside the roads of Level1, for the benchmarks that fire them
// at a crowd: the library's kinds in turn, at one level, each on its own placement area.
#include <string>
#include <utility>
#include <vector>

#include "content/Towers.h"
#include "platform/core/engine.h"
#include "towers/PlacementArea.h"
#include "towers/Tower.h"
#include "towers/TowerLibrary.h"

namespace bench {

inline glm::vec3 NodePosition(engine::Engine& eng, const std::string& name) {
    engine::Entity* e = eng.Find(("Node " + name).c_str());
    return e ? e->transform().position() : glm::vec3(0.0f);
}

// Pads spread evenly along the roads, sides alternating, 4.5 units off the road's middle.
inline void PlaceTowers(engine::Engine& eng, int count, int level = 5) {
    const char* segments[][2] = {{"SpawnWest", "West"},  {"West", "Crossing"},
                                 {"SpawnEast", "East"},  {"East", "Crossing"},
                                 {"Crossing", "ForkLeft"}, {"Crossing", "ForkRight"},
                                 {"ForkLeft", "Home"},   {"ForkRight", "Home"}};
    std::vector<std::pair<glm::vec3, glm::vec3>> road;
    float total = 0;
    for (auto& s : segments) {
        road.emplace_back(NodePosition(eng, s[0]), NodePosition(eng, s[1]));
        total += glm::length(road.back().second - road.back().first);
    }
    const auto& library = *content::GameTowerLibrary();
    engine::Entity* parent = eng.CreateEntity("BenchPads");
    for (int i = 0; i < count; ++i) {
        float at = (i + 0.5f) * total / count;
        size_t k = 0;
        while (k + 1 < road.size() && at > glm::length(road[k].second - road[k].first)) {
            at -= glm::length(road[k].second - road[k].first);
            ++k;
        }
        const glm::vec3 a = road[k].first, b = road[k].second;
        const glm::vec3 dir = glm::normalize(b - a);
        const glm::vec3 side = glm::vec3(-dir.z, 0, dir.x) * (i % 2 == 0 ? 4.5f : -4.5f);
        engine::Entity* e = eng.CreateEntity("Pad", &parent->transform());
        e->SetActive(false);
        e->transform().SetPosition(a + dir * at + side);
        auto* area = e->AddComponent<TowerDefense::Towers::Placement::SingleTowerPlacementArea>();
        area->index = 100 + i;
        e->SetActive(true);
        const TowerDefense::Towers::Tower* prototype = library[i % library.Count()];
        auto* tower = eng.Instantiate(prototype);
        tower->Initialize(area, {0, 0}, level, TowerDefense::Towers::CreatedTowerType::Move);
    }
}

}  // namespace bench
