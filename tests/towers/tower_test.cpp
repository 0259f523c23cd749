/*
 * Checks placed towers inside a small playing field: when they fire, what they sell for, how their
 * level changes and how buffs and timed effects alter their values. The fixture builds the field
 * once the engine is up, and Place puts a named tower on a slot at a given level. Tests then drive
 * the level state, the profile or the UI and read the result from the tower or from its attack
 * affector. Buffs and effects overwrite live values, so the tests note the starting ones first and
 * compare against them after a refresh or an expiry.
 */
#include <gtest/gtest.h>

#include "agents/TowerEffects.h"
#include "tests/support/fixture.h"
#include "tests/support/tower_field.h"
#include "towers/Affectors.h"
#include "towers/TowerLevel.h"

using TowerDefense::Affectors::AttackAffector;
using TowerDefense::Level::LevelState;
using TowerDefense::Towers::Tower;

namespace {

class TowerTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        field.Build();
    }

    // Searches the affectors of the current level and returns the first that is an AttackAffector,
    // or null when there is none. The tests use the result unchecked, so they must place towers
    // that attack.
    static AttackAffector* Attack(Tower* t) {
        for (const auto& a : t->currentTowerLevel->Affectors())
            if (auto* attack = dynamic_cast<AttackAffector*>(a.get())) return attack;
        return nullptr;
    }

    mergetd::test::TowerField field;
};

TEST_F(TowerTest, FiresOnlyWhileTheLevelFightsAndNeverFromTheBench) {
    field.level->ChangeLevelState(LevelState::Building);
    Tower* pad = field.Place("MachineGunTower", 0, 0);
    Tower* bench = field.Place("MachineGunTower", mergetd::test::TowerField::kFirstBench, 0);
    ASSERT_TRUE(pad && bench);
    EXPECT_FALSE(Attack(pad)->enabled());
    EXPECT_FALSE(Attack(bench)->enabled());
    // An agent still out keeps the level from ending when spawning is over.
    field.level->numberOfEnemies = 1;
    for (LevelState s : {LevelState::SpawningEnemies, LevelState::AllEnemiesSpawned}) {
        field.level->ChangeLevelState(s);
        // In this field SpawningEnemies moves straight on to AllEnemiesSpawned, so both passes end
        // in the same state and the second one repeats the change on a tower that is already
        // firing.
        ASSERT_EQ(field.level->levelState, LevelState::AllEnemiesSpawned);
        EXPECT_TRUE(Attack(pad)->enabled());
        EXPECT_TRUE(Attack(pad)->towerTargetter->isActivation);
        EXPECT_FALSE(Attack(bench)->enabled());
    }
    field.level->ChangeLevelState(LevelState::Lose);
    EXPECT_FALSE(Attack(pad)->enabled());
}

TEST_F(TowerTest, KeepsItsHealthBarAndDropsThePlaceholderForItsLevel) {
    Tower* t = field.Place("CannonTower", 0, 2);
    RunFrames(1);
    std::vector<std::string> names;
    // Children already marked for destruction can still be listed, so they are skipped; the names
    // that remain are compared in child order.
    for (const auto& c : t->entity().children())
        if (!c->IsDestroyRequested()) names.push_back(c->name);
    EXPECT_EQ(names, (std::vector<std::string>{"HealthBar", "CannonTowerLevel"}));
    EXPECT_EQ(t->currentNewLevel, 2);
    EXPECT_FLOAT_EQ(t->configuration.currentHealth, t->configuration.maxHealth);
}

TEST_F(TowerTest, SellsForTwiceTheCityLevel) {
    Tower* t = field.Place("MachineGunTower", 0, 0);
    // The value is twice the profile's city level, read at the time of the call: 5 gives 10 and 0
    // gives 0. The level passed as an argument makes no difference.
    for (auto [city, value] : {std::pair{1, 2}, std::pair{5, 10}, std::pair{0, 0}}) {
        field.profile->m_CityLevel = city;
        EXPECT_EQ(t->GetSellLevel(), value) << "city level " << city;
        EXPECT_EQ(t->GetSellLevel(7), value);
    }
}

TEST_F(TowerTest, LevelChangesFollowTheirOddRules) {
    Tower* t = field.Place("MachineGunTower", 0, 7);
    EXPECT_FALSE(t->DowngradeTower());
    EXPECT_EQ(t->currentNewLevel, 7);
    // Valid indices run from 0 to levels.size() - 1. One below and one above are refused, and the
    // level stays 7.
    EXPECT_FALSE(t->UpgradeTowerToLevel(-1));
    EXPECT_FALSE(t->UpgradeTowerToLevel(static_cast<int>(t->levels.size())));
    EXPECT_EQ(t->currentNewLevel, 7);
    // With one level entity the tower is at its last level: nothing to pay for.
    EXPECT_TRUE(t->isAtMaxLevel());
    EXPECT_EQ(t->GetCostForNextLevel(), 0);
    // Called directly at the last level, UpgradeTower still reports success and sets
    // currentNewLevel to 1, not to 8. Callers that must not lose the level have to check
    // isAtMaxLevel first.
    EXPECT_TRUE(t->UpgradeTower());
    EXPECT_EQ(t->currentNewLevel, 1);
}

TEST_F(TowerTest, UpgradeAtTheLastLevelIsRefusedWithoutCharging) {
    Tower* t = field.Place("MachineGunTower", 0, 3);
    const int gold = field.Gold();
    field.ui->SelectTower(t);
    // Through the UI the upgrade is turned down: the gold and level 3 are untouched, unlike with a
    // direct UpgradeTower call, and the tower is deselected.
    field.ui->UpgradeSelectedTower();
    EXPECT_EQ(field.Gold(), gold);
    EXPECT_EQ(t->currentNewLevel, 3);
    EXPECT_FALSE(field.ui->isTowerSelected());
}

TEST_F(TowerTest, AttributeBuffsRaiseTheirValuesAndARefreshStartsFromTheAuthoredOnes) {
    Tower* t = field.Place("MachineGunTower", 0, 0);
    AttackAffector* attack = Attack(t);
    attack->fireRate = 2;
    // Restoring replaces the 2 just written with the level's own rate, which is noted for the
    // refresh check below. The rate then goes back to 2 so that the 20 percent buff has a round
    // base: 2 * 1.2 = 2.4.
    t->currentTowerLevel->RestoreAuthoredFireRates();
    const float authoredRate = attack->fireRate;
    attack->fireRate = 2;
    t->AttributeBuff(TowerBadgeSubTpye::AttackSpeedConsolidation, 20);
    EXPECT_FLOAT_EQ(attack->fireRate, 2.4f);
    EXPECT_FLOAT_EQ(attack->fireRateTemp, 2.4f);
    t->AttributeBuff(TowerBadgeSubTpye::CritConsolidation, 15);
    // Crit buffs add to the multiplier: 15 points on the base of 1.15 give 1.3. The attack buff
    // below multiplies instead, so 50 gives a factor of 1.5.
    EXPECT_FLOAT_EQ(t->CritMultiple, 1.3f);
    const float damage = t->SimplifyDamage;
    t->AttributeBuff(TowerBadgeSubTpye::SubAttackConsolidation, 50);
    EXPECT_FLOAT_EQ(t->SimplifyDamage, damage * 1.5f);
    // The range volume itself widens: the ring drawn from effectRadius and the reach agree.
    const float authoredRadius = attack->towerTargetter->effectRadius();
    // The two range buffs multiply in turn, 1.5 * 1.1 = 1.65, and do not add up to 1.6. Targetter,
    // affector and visualizer must all report the same radius.
    t->AttributeBuff(TowerBadgeSubTpye::RangeConsolidation, 50);
    t->AttributeBuff(TowerBadgeSubTpye::SubRangeConsolidation, 10);
    EXPECT_FLOAT_EQ(attack->towerTargetter->effectRadius(), authoredRadius * 1.5f * 1.1f);
    EXPECT_FLOAT_EQ(attack->effectRadius(), authoredRadius * 1.5f * 1.1f);
    EXPECT_FLOAT_EQ(t->currentTowerLevel->GetRadiusVisualizers().at(0)->effectRadius(),
                    authoredRadius * 1.65f);

    // A second refresh must give the same numbers as the first, which shows that each starts from
    // the stored values and does not build on the last result.
    for (int refresh = 0; refresh < 2; ++refresh) {
        t->UpdateTowerSimplify();
        EXPECT_FLOAT_EQ(t->CritMultiple, 1.15f);
        EXPECT_FLOAT_EQ(attack->fireRate, authoredRate);
        EXPECT_FLOAT_EQ(t->SimplifyDamage, damage);
        EXPECT_FLOAT_EQ(attack->towerTargetter->effectRadius(), authoredRadius);
    }
}

TEST_F(TowerTest, FiringSpeedAndUpliftListenOnceAndEndCleanly) {
    using TowerDefense::Agents::AgentFiringSpeed;
    using TowerDefense::Agents::AgentUplift;
    Tower* t = field.Place("MachineGunTower", 0, 0);
    AttackAffector* attack = Attack(t);
    const float rate = attack->fireRate;
    const size_t listeners = t->removed.SubscriberCount();
    auto* speed = t->entity().AddComponent<AgentFiringSpeed>();
    // The first argument is a percentage and the second a duration in seconds. Two calls of 100
    // percent stack, 2 * 2 = 4 times the rate, whereas the two uplift calls of 50 percent below
    // leave a factor of 1.5.
    speed->Initialize(100, 2, t, t, nullptr, {}, 1);
    speed->Initialize(100, 2, t, t, nullptr, {}, 1);
    EXPECT_FLOAT_EQ(attack->fireRate, rate * 4);
    auto* uplift = t->entity().AddComponent<AgentUplift>();
    const float damage = t->SimplifyDamage;
    uplift->Initialize(50, 1, t, t, nullptr, {}, 1);
    uplift->Initialize(50, 1, t, t, nullptr, {}, 1);
    EXPECT_FLOAT_EQ(t->SimplifyDamage, damage * 1.5f);
    // One more listener per effect, not per Initialize call; a second subscription would run the
    // removal handler twice.
    EXPECT_EQ(t->removed.SubscriberCount(), listeners + 2);
    // At 1.2 seconds the uplift, which lasts 1, has ended while the firing speed, which lasts 2,
    // still runs. At 2.2 seconds both are over, and the rate drops from four times straight back
    // to where it began.
    RunSeconds(1.2);
    EXPECT_FLOAT_EQ(t->SimplifyDamage, damage);
    EXPECT_FLOAT_EQ(attack->fireRate, rate * 4);
    RunSeconds(1.0);
    EXPECT_FLOAT_EQ(attack->fireRate, rate);
    EXPECT_EQ(t->removed.SubscriberCount(), listeners);
    // On a tower that is removed, the effect ends with it and restores nothing.
    auto* again = t->entity().AddComponent<AgentFiringSpeed>();
    again->Initialize(100, 5, t, t, nullptr, {}, 1);
    // The Ref reads null once its component is destroyed, so the end of the effect can be checked
    // without touching freed memory. The effect would last 5 seconds, so its end after two frames
    // comes from the removal.
    engine::Ref<AgentFiringSpeed> ended(again);
    t->Remove();
    RunFrames(2);
    EXPECT_EQ(ended.get(), nullptr);
}

}  // namespace
