/*
 * Plays levels by itself. A driver component counts down on every tick and, once the level is past
 * its intro and the interface is in its normal state, asks its strategy for one move. The greedy
 * strategy takes a fresh snapshot of towers, pads and bench slots for that move and acts through
 * GameUI, whose towerBuilt event the driver turns into report lines. The entities created here
 * survive scene loads, so one setup call covers later levels too.
 */
#include "app/AutoBuild.h"

#include <algorithm>
#include <vector>

#include "app/Headless.h"
#include "app/Session.h"
#include "level/LevelManager.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "progression/GameManager.h"
#include "towers/Tower.h"
#include "ui/level/GameUI.h"

namespace app {

namespace {

using TowerDefense::Towers::Tower;
using TowerDefense::Towers::Placement::IPlacementArea;
using TowerDefense::Towers::Placement::TowePlacementStatus;
using TowerDefense::UI::GameUI;

// What the player sees of the field: the towers standing, the free pads and bench slots.
struct Field {
    std::vector<Tower*> pads, bench;
    std::vector<IPlacementArea*> freePads;
    int freeBenchSlots = 0;
};

// True when the navigation mesh has a point within 0.5 of the area's position; the mask -1 accepts
// every kind of mesh area.
bool OnRoad(const IPlacementArea& area) {
    engine::NavMeshHit hit;
    return engine::NavMesh::SamplePosition(area.areaTransform().position(), hit, 0.5f, -1);
}

Field Look(const GameUI& ui) {
    Field field;
    if (!GameManager::instanceExists()) return field;
    // Removed towers, towers under either combination lock and towers without an area are left
    // out, so the strategy can use what it gets without checking again.
    for (const auto& [id, data] : GameManager::instance->TowerDataDictionary) {
        Tower* t = data.Towe.get();
        if (!t || t->isRemoved() || t->isbCombinationLock || t->isbNCombinationLock) continue;
        const IPlacementArea* area = t->placementArea.get();
        if (!area) continue;
        if (area->GetTowePlacementStatus() == TowePlacementStatus::normal) field.pads.push_back(t);
        if (area->GetTowePlacementStatus() == TowePlacementStatus::ready) field.bench.push_back(t);
    }
    for (const auto& ref : ui.m_PlacementAreaList) {
        IPlacementArea* area = ref.get();
        if (!area) continue;
        // A slot counts as free when a one-by-one footprint fits at the area's own position.
        const bool free = area->Fits(area->WorldToGrid(area->areaTransform().position(), {1, 1}),
                                     {1, 1}) == TowerDefense::Towers::Placement::TowerFitStatus::Fits;
        if (!free) continue;
        if (area->GetTowePlacementStatus() == TowePlacementStatus::normal)
            field.freePads.push_back(area);
        if (area->GetTowePlacementStatus() == TowePlacementStatus::ready) ++field.freeBenchSlots;
    }
    // Pads beside the road first: a tower on the road blocks the walkers' way, which only
    // attackers can clear.
    std::stable_sort(field.freePads.begin(), field.freePads.end(),
                     [](IPlacementArea* a, IPlacementArea* b) { return !OnRoad(*a) && OnRoad(*b); });
    // Lowest level first: Step relies on front() being the weakest tower and back() the strongest.
    auto byLevel = [](const Tower* a, const Tower* b) {
        return a->currentNewLevel < b->currentNewLevel;
    };
    std::sort(field.pads.begin(), field.pads.end(), byLevel);
    std::sort(field.bench.begin(), field.bench.end(), byLevel);
    return field;
}

class GreedyBuilder final : public BuildStrategy {
public:
    std::string name() const override { return "greedy"; }

    // Every branch that acts returns at once, because the snapshot no longer matches the field
    // after a move.
    bool Step(GameUI& ui) override {
        const Field field = Look(ui);
        if (Merge(ui, field)) return true;
        if (!field.bench.empty()) {
            Tower* best = field.bench.back();
            if (!field.freePads.empty()) return ui.TranspositionTower(best, field.freePads[0]);
            // Strictly lower, so the next step cannot undo the swap: once a level 3 bench tower
            // and a level 2 pad tower have traded places, the bench holds 2 and the pad 3.
            if (!field.pads.empty() && field.pads.front()->currentNewLevel < best->currentNewLevel)
                return ui.ExchangeTower(best, field.pads.front());
        }
        // The price follows the city level: 4 * 3 = 12 at level 3, and 4 when there is no game
        // manager.
        const int price = 4 * (GameManager::instanceExists() ? GameManager::instance->m_CityLevel : 1);
        const auto* purse = TowerDefense::Level::LevelManager::instanceExists()
                                ? TowerDefense::Level::LevelManager::instance->currency.get()
                                : nullptr;
        if (field.freeBenchSlots > 0) {
            // Too little gold means waiting; nothing is sold while a bench slot is free.
            if (purse && purse->CanAfford(price)) return ui.purchaseTower() != nullptr;
            return false;
        }
        // The bench is full and nothing merges: make room.
        if (!field.bench.empty()) return ui.SellTower(field.bench.front());
        return false;
    }

private:
    // An equal pair, merged into the one on a pad when either stands on one.
    static bool Merge(GameUI& ui, const Field& field) {
        std::vector<Tower*> all = field.pads;
        all.insert(all.end(), field.bench.begin(), field.bench.end());
        // Pad towers head the list, so they are tried as targets before bench towers. The source
        // comes from the bench only, so two pad towers are not merged with each other.
        for (Tower* target : all) {
            for (Tower* source : field.bench) {
                // Bench towers are in both lists, so a tower can meet itself here.
                if (source == target || source->towerName != target->towerName ||
                    source->currentNewLevel != target->currentNewLevel)
                    continue;
                // The first pair ends the search even when the merge gives null; Step then goes on
                // to its other moves.
                return ui.CombinationTower(source, target) != nullptr;
            }
        }
        return false;
    }
};

// Drives the strategy and reports what the build flow did.
class AutoBuildDriver final : public engine::Component {
public:
    std::unique_ptr<BuildStrategy> strategy;
    Report* report = nullptr;
    float stepSeconds = 0.25f;

    void OnTick() override {
        GameUI* ui = GameUI::instance.get();
        // Compared on every tick, so a new or vanished interface moves or drops the subscription
        // even while no step is due.
        if (ui != m_Ui.get()) {
            m_Ui = ui;
            m_BuiltSub.Reset();
            if (ui) m_BuiltSub = ui->towerBuilt.Subscribe(this, &AutoBuildDriver::OnBuilt);
        }
        // The wait runs down even while no move is allowed, so the first allowed tick acts at
        // once. It is then set to the full stepSeconds, with no overshoot carried over.
        m_Wait -= engine::Time::deltaTime();
        if (!ui || !strategy || m_Wait > 0) return;
        m_Wait = stepSeconds;
        const auto* lm = TowerDefense::Level::LevelManager::instance.get();
        if (!lm || lm->levelState == TowerDefense::Level::LevelState::Intro) return;
        if (ui->state() != GameUI::State::Normal) return;
        strategy->Step(*ui);
    }

private:
    void OnBuilt(const std::string& action, Tower* tower, IPlacementArea* area) {
        if (report && tower) EmitBuildLine(*report, action, *tower, area);
    }

    engine::Ref<GameUI> m_Ui;
    engine::Subscription m_BuiltSub;
    float m_Wait = 0;
};

// Waits until a game manager exists and the level is past its intro. The flag lives on an entity
// that survives scene loads, so later levels do not repeat the grant.
class GrantOnce final : public engine::Component {
public:
    void OnTick() override {
        const auto* lm = TowerDefense::Level::LevelManager::instance.get();
        if (m_Done || !lm || !GameManager::instanceExists() ||
            lm->levelState == TowerDefense::Level::LevelState::Intro)
            return;
        m_Done = true;
        GameManager::instance->Debug_AddTowerFragments();
    }

private:
    bool m_Done = false;
};

}  // namespace

void GrantFragmentsAtLevelStart(engine::Engine& eng) {
    engine::Entity* e = eng.CreateEntity("GrantFragments");
    e->DontDestroyOnLoad();
    e->AddComponent<GrantOnce>();
}

std::unique_ptr<BuildStrategy> MakeGreedyBuilder() {
    return std::make_unique<GreedyBuilder>();
}

std::unique_ptr<BuildStrategy> MakeStrategy(const std::string& name) {
    if (name == "greedy") return MakeGreedyBuilder();
    return nullptr;
}

// The driver owns the strategy but only points to the report, which must outlive it. A null report
// is allowed and just leaves the build lines out.
void StartAutoBuild(engine::Engine& eng, std::unique_ptr<BuildStrategy> strategy, Report* report,
                    float stepSeconds) {
    engine::Entity* e = eng.CreateEntity("AutoBuild");
    e->DontDestroyOnLoad();
    auto* driver = e->AddComponent<AutoBuildDriver>();
    driver->strategy = std::move(strategy);
    driver->report = report;
    driver->stepSeconds = stepSeconds;
}

}  // namespace app
