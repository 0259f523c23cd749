#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "health/Targetable.h"
#include "level/LevelState.h"
#include "progression/ProfileRecords.h"
#include "towers/IntVector2.h"
#include "towers/PlacementArea.h"

namespace TowerDefense::Towers {

class TowerLevel;

// Why a tower instance was created (the build flow passes it to Initialize).
enum class CreatedTowerType { Buy = 0, Move = 1, Exchange = 2, Combination = 3 };

// A placed, damageable, targetable tower carrying one level entity, whose affectors shoot.
// Its damage is not authored per shot: the profile computes the pair (SimplifyDamage,
// SimplifyMagnitude) from the tower's level, star level and badges.
class Tower : public Core::Health::Targetable {
public:
    enum class TowerAction {
        attack = 0,
        idle = 1,
        inbattle = 2,
        returnidle = 3,
        buy = 4,
        toone = 5
    };

    // --- authored ---
    std::vector<const engine::Template*> levels;  // level entities; only entry 0 is used
    int TypeLevel = 0;
    int TypeIndex = 0;
    int CritProbability = 10;  // percent
    float CritMultiple = 1.15f;
    std::string towerName;
    std::string cnName;
    std::string HeadSprite;  // the portrait's sprite name
    Core::Utilities::IntVector2 dimensions{1, 1};
    int enemyLayerMask = -1;

    // --- state ---
    int currentLevel = 0;
    int currentNewLevel = 0;
    engine::Ref<TowerLevel> currentTowerLevel;
    Placement::TowePlacementStatus m_TowePlacementStat = Placement::TowePlacementStatus::normal;
    int m_TowerScienceStarLevel = 0;
    float SimplifyDamage = 0;
    float SimplifyDamageTemp = 0;
    int SimplifyMagnitude = 0;
    int SimplifyMagnitudeTemp = 0;
    TowerBadgeSubTpye m_AttacksubType = TowerBadgeSubTpye::on;
    float AttackTriggerProbability = 0;
    float AttackPromote1 = 0, AttackPromote2 = 0, AttackPromote3 = 0;
    TowerBadgeSubTpye m_SkillType = TowerBadgeSubTpye::on;
    float SkillPromote1 = 0, SkillPromote2 = 0, SkillPromote3 = 0;
    bool isbCombinationLock = false;
    bool isbNCombinationLock = false;
    engine::Ref<Tower> ToweTarget;
    static constexpr std::array<const char*, 6> MPTypeString = {
        "attack", "idle", "inbattle", "returnidle", "buy", "toone"};
    Core::Utilities::IntVector2 gridPosition{0, 0};
    Placement::PlacementAreaRef placementArea;
    std::function<void()> towerDeleted, towerDestroyed;

    // An upgrade exists only while levels holds an entry past the current one.
    bool isAtMaxLevel() const;
    const engine::Template* towerGhostTemplate() const;
    int purchaseCost() const;
    // The instance id the profile and the shots know this tower by: its entity's.
    int towerInstanceID() const { return entity().GetInstanceID(); }

    virtual void Initialize(Placement::IPlacementArea* targetArea,
                            Core::Utilities::IntVector2 destination, int level,
                            CreatedTowerType createdTowerType);
    void SetLevel(int level);
    virtual bool UpgradeTower();
    virtual bool DowngradeTower();
    virtual bool UpgradeTowerToLevel(int level);
    // The cost of levels[currentLevel + 1]; 0 at the last level (see isAtMaxLevel).
    int GetCostForNextLevel() const;
    int GetSellLevel() const;
    int GetSellLevel(int level) const;
    void Sell() { Remove(); }
    void Remove() override;
    void signRemove();
    void KillTower() { Kill(); }
    void temporaryOccupy();
    void temporarySign();
    void PickUp();
    void PutDown();
    void SwitchingAction(TowerAction action);
    void UpdateTowerSimplify();
    // One attribute badge's effect, Promote1 in percent.
    void AttributeBuff(TowerBadgeSubTpye subType, float Promote1);
    virtual void ScaleHealth();
    virtual void OnLevelStateChanged(Level::LevelState previous, Level::LevelState current);
    Placement::TowePlacementStatus GetTowePlacementStatus() const { return m_TowePlacementStat; }
    // Whether the affectors are armed now (the level is fighting and the tower is not benched).
    bool ShouldFire(Level::LevelState state) const;
    bool isRemoved() const { return m_Removed; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    // The damage pair from the profile, then the badges, then the copies the uplift restores.
    void RefreshDamage();
    void LeaveArea();
    float m_AuthoredCritMultiple = 1.15f;
    bool m_AuthoredCaptured = false;
    bool m_Removed = false;
    engine::Subscription m_LevelStateSub;
};

}  // namespace TowerDefense::Towers
