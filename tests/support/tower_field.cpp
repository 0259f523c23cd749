/*
 * Puts the game's own towers, level and placement interface into the current engine and reads the
 * results back for tests. Build has to run first, because the other methods work through the
 * pointers it stores. Place puts a tower straight onto an area; Standing and At look towers up in
 * the profile's records, and Gold reads the level's purse.
 */
#include "tests/support/tower_field.h"

#include "content/Towers.h"
#include "content/Weapons.h"
#include "foundations/PoolManager.h"
#include "level/WaveManager.h"
#include "towers/TowerLibrary.h"

namespace mergetd::test {

using namespace TowerDefense;

void TowerField::Build(int startingGold) {
    engine::Engine& eng = engine::Engine::instance();
    // The towers take their shots' templates as they are registered: weapons first.
    content::RegisterWeapons();
    content::RegisterTowers();
    content::SetUpLevelLayers();
    auto* pools = eng.CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    pools->poolables = content::ShotPoolables();
    intro = eng.CreateEntity("Intro")->AddComponent<Level::LevelIntro>();
    engine::Entity* e = eng.CreateEntity("Level");
    // The level is inactive while its intro, starting gold and library are set, so it does not
    // wake up half configured.
    e->SetActive(false);
    e->AddComponent<Level::WaveManager>();
    level = e->AddComponent<Level::LevelManager>();
    level->intro = intro;
    level->startingCurrency = startingGold;
    level->towerLibrary = content::GameTowerLibrary();
    e->SetActive(true);
    // After the level, so that its load finds the library and hands the saved gold to the
    // purse; the purse then starts from the test's amount.
    if (!GameManager::instanceExists())
        eng.CreateEntity("GameManager")->AddComponent<GameManager>();
    profile = GameManager::instance.get();
    // The purse is corrected by the difference, whatever the load left in it: with 16 held and
    // 1000 wanted, 984 is added; with 1200 held, the amount is -200.
    if (level->currency)
        level->currency->AddCurrency(startingGold - level->currency->currentCurrency, nullptr);
    engine::Entity* camera = eng.CreateEntity("GameCamera");
    ui = content::BuildPlacement(*camera, content::Level1Placement());
}

void TowerField::Start() {
    intro->SafelyCallIntroCompleted();
}

Towers::Placement::IPlacementArea* TowerField::Area(int index) const {
    return ui->GetPlacementArea(index);
}

Towers::Tower* TowerField::Place(const std::string& towerName, int areaIndex, int levelNumber) {
    const Towers::Tower* prototype = level->towerLibrary->Find(towerName);
    // An unknown tower name gives null, which the caller has to check before using the result.
    if (!prototype) return nullptr;
    Towers::Tower* t = engine::Engine::instance().Instantiate(prototype);
    t->Initialize(Area(areaIndex), {0, 0}, levelNumber, Towers::CreatedTowerType::Move);
    return t;
}

std::vector<Towers::Tower*> TowerField::Standing() const {
    std::vector<Towers::Tower*> out;
    // A record can outlast its tower, so records whose tower is gone or already removed are
    // skipped.
    for (const auto& [id, data] : profile->TowerDataDictionary)
        if (Towers::Tower* t = data.Towe.get(); t && !t->isRemoved()) out.push_back(t);
    return out;
}

Towers::Tower* TowerField::At(int areaIndex) const {
    // Areas are compared by identity, not by position; an area with no standing tower gives null.
    for (Towers::Tower* t : Standing())
        if (t->placementArea.get() == Area(areaIndex)) return t;
    return nullptr;
}

int TowerField::Gold() const {
    return level->currency ? level->currency->currentCurrency : 0;
}

}  // namespace mergetd::test
