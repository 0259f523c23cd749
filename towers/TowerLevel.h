#pragma once
#include <string>
#include <vector>

#include "health/Alignment.h"
#include "platform/core/engine.h"

namespace TowerDefense::Affectors {
class Affector;
class ITowerRadiusProvider;
}  // namespace TowerDefense::Affectors
namespace TowerDefense::Targetting {
class Targetter;
}

namespace TowerDefense::Towers {

class Tower;

// Texts, prices and health of one tower level (authored; content owns it).
struct TowerLevelData {
    std::string description;
    std::string upgradeDescription;
    int cost = 0;
    int sell = 0;
    int maxHealth = 0;
    int startingHealth = 0;
    std::string icon;  // sprite name
};

// The level entity of a tower: its model and, on it or below it, the affectors that shoot.
class TowerLevel : public engine::Component {
public:
    const engine::Template* towerGhostTemplate = nullptr;
    const engine::Template* buildEffectTemplate = nullptr;
    const TowerLevelData* levelData = nullptr;
    engine::Ref<Tower> m_ParentTower;
    int mask = -1;  // all layers

    // Filled on first read by a search of the level entity and its descendants.
    const std::vector<engine::Ref<Affectors::Affector>>& Affectors();
    void ForgetAffectors() { m_AffectorsFound = false; }

    int cost() const { return levelData ? levelData->cost : 0; }
    int sell() const { return levelData ? levelData->sell : 0; }
    int maxHealth() const { return levelData ? levelData->maxHealth : 0; }
    int startingHealth() const { return levelData ? levelData->startingHealth : 0; }
    std::string description() const { return levelData ? levelData->description : ""; }
    std::string upgradeDescription() const {
        return levelData ? levelData->upgradeDescription : "";
    }

    void Initialize(Tower* tower, int enemyMask, const Core::Health::IAlignmentProvider* alignment);
    void SetAffectorState(bool state);
    void SwitchingAction(const std::string& trigger);
    std::vector<Affectors::ITowerRadiusProvider*> GetRadiusVisualizers();
    float GetTowerDps();
    float GetTowerFireRate();
    float GetTowerDamage();
    void PromoteTowerFireRate(float f);
    void SetTowerFireRate(float p);
    void SetTowerEffectRadius(float p);
    void RecoveryTowerFireRate();
    void SetAffectorDamage(float d);
    // Back to the rates the level was authored with (a refresh re-applies its buffs from there).
    void RestoreAuthoredFireRates();
    // Back to the range radii the level was authored with.
    void RestoreAuthoredRadii();
    void Kill();

    void OnBeforeFirstTick() override;

private:
    std::vector<engine::Ref<Affectors::Affector>> m_Affectors;
    bool m_AffectorsFound = false;
    std::vector<float> m_AuthoredFireRates;  // per attack affector in Affectors() order
    // Each radius provider's targetter once (providers may share one), with its authored radius.
    std::vector<std::pair<engine::Ref<Targetting::Targetter>, float>> m_AuthoredRadii;
};

}  // namespace TowerDefense::Towers
