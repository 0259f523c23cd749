#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundations/Singleton.h"
#include "input/PointerInfo.h"
#include "level/LoadScene.h"
#include "platform/core/time_control.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "towers/PlacementArea.h"
#include "towers/Tower.h"
#include "towers/TowerPlacementGhost.h"

class GameManager;

namespace TowerDefense::Level {
class LevelManager;
}

namespace TowerDefense::UI {

class TowerLevelU;
class RadiusVisualizerController;
class TowerUI;
class BuildInfoUI;
class TowerUP;

// A pointer as the build flow sees it: its camera ray, what that ray hit of the placement
// areas (filled by PlacementAreaRaycast) and whether it is over an interface widget.
struct UIPointer {
    const Core::Input::PointerInfo* pointer = nullptr;
    engine::Ray ray;
    std::optional<engine::RaycastHit> raycast;
    bool overUI = false;
};

// The level scene's build flow: the one place where towers are bought, picked up, moved
// between slots, swapped, merged and sold, and where idle bench towers merge by themselves
// while the boost runs. The pointer gestures and the built-in players reach the same public
// operations; each refuses (and changes nothing) when its conditions are not met.
class GameUI : public Core::Utilities::Singleton<GameUI> {
public:
    enum class State { Normal = 0, Building = 1, Paused = 2, GameOver = 3, Moveing = 4,
                       BuildingWithDrag = 5 };
    using CreatedTowerType = Towers::CreatedTowerType;
    using Tower = Towers::Tower;
    using IPlacementArea = Towers::Placement::IPlacementArea;
    using PlacementAreaRef = Towers::Placement::PlacementAreaRef;
    using IntVector2 = Core::Utilities::IntVector2;

    // --- authored ---
    int placementAreaMask = 0;
    int towerSelectionLayer = 0;
    int ghostWorldPlacementMask = 0;
    float sphereCastRadius = 1;
    // Made once per placement area, above it, hidden until a tower stands there.
    const engine::Template* mTowerLevelUi = nullptr;
    glm::vec3 levelLabelOffset{0.0f, 0.2f, -2.3f};  // in front of the slot, facing the camera
    // The bench row is the bottom of the field, which the purchase panel covers: a bench
    // slot's label goes behind the slot instead, where it stays in sight.
    glm::vec3 benchLabelOffset{0.0f, 0.2f, 2.3f};
    // The parent whose children are the level's placement areas, in order.
    engine::Ref<engine::Entity> PlacementAreas;
    engine::Ref<LoadScene> m_LoadScene;
    const engine::Template* slowFxTemplate = nullptr;
    // The range rings; found on the same entity when not set.
    engine::Ref<RadiusVisualizerController> radiusVisualizerController;
    engine::Ref<TowerUI> towerUI;            // the selected tower's panel
    engine::Ref<BuildInfoUI> buildInfoUI;    // may be absent

    // --- state ---
    engine::Ref<Tower> currentSelectedTower;
    engine::Ref<Towers::TowerPlacementGhost> m_CurrentTower;
    PlacementAreaRef m_CurrentArea;
    IntVector2 m_GridPosition;
    bool m_GhostPlacementPossible = false;
    Towers::Placement::TowerFitStatus m_fits = Towers::Placement::TowerFitStatus::Fits;
    std::vector<PlacementAreaRef> m_PlacementAreaList;       // index = child index
    std::vector<PlacementAreaRef> m_PlacementReadyAreaList;  // the bench slots, in order
    std::vector<PlacementAreaRef> m_PlacementPostList;       // the same, opened by job level
    std::map<int, engine::Ref<engine::ParticleSystem>> m_PlacementParticleSystemObjDictionary;
    engine::Ref<engine::Entity> mSell;
    std::vector<engine::Ref<TowerLevelU>> mTowerLevelUList;  // index = area index
    engine::Ref<Tower> createdTower;

    // --- shared by the meta screens: the two upgrade screens and the sprite names that the
    // tower, badge and reward screens show (content fills them) ---
    engine::Ref<TowerUP> towerUP;  // one tower's star promotion
    engine::Ref<TowerUP> CityUP;   // the city and job levels
    std::vector<std::string> badgeSpriteList;  // badge pictures, by a badge row's ImageIndex
    std::string UrbanMaterialsSprite = "material";
    std::string CitySprite = "city";
    std::string postSprite = "post";
    // The picture of a badge row's ImageIndex; empty for an index outside the list (a table
    // row may name a picture the content does not have).
    std::string BadgeSprite(int imageIndex) const;

    engine::Event<State, State> stateChanged;
    engine::Event<> ghostBecameValid;
    engine::Event<Tower*> selectionChanged;
    // Every completed build operation: "buy", "move", "merge", "swap" or "sell", the tower it
    // produced (the sold one for a sale) and the area it stands on.
    engine::Event<const std::string&, Tower*, IPlacementArea*> towerBuilt;

    State state() const { return m_State; }
    bool isBuilding() const {
        return m_State == State::Building || m_State == State::BuildingWithDrag;
    }
    bool isMoveing() const { return m_State == State::Moveing; }
    bool isTowerSelected() const { return currentSelectedTower.get() != nullptr; }
    bool isPlacementState() const { return isBuilding() || isMoveing(); }
    bool isPaused() const { return m_Pause.held(); }

    // --- state control ---
    void SetState(State newState);
    void Pause();
    // A pause the game itself asks for under a dialog or a guide step: the game stands still
    // as in Pause(), but the pause menu stays shut (it is for the player's own pause).
    void PauseWithoutMenu();
    bool pauseShowsMenu() const { return m_State == State::Paused && m_PauseShowsMenu; }
    void Unpause();
    void GameOver();
    void ChangeToDragMode();
    void ReturnToBuildMode();

    // --- ghost ---
    void SetUpGhostTower(Tower* towerToBuild);
    void SetToBuildMode(Tower* towerToBuild);
    void SetToDragMode(Tower* towerToBuild);
    // Picks up a standing tower: its ghost follows the pointer while the tower waits unseen on
    // its slot. Refused for a tower locked by an automatic merge.
    void SetToMoveMode(Tower* towerToMove);
    void CancelGhostPlacement(bool isA);
    // The ghost over an area at a cell (the pointer half finds the area and cell).
    void MoveGhostToArea(IPlacementArea* area, IntVector2 grid);
    bool IsGhostAtValidPosition() const;
    bool IsGhostAtValidPositionExchange() const;
    bool IsValidPurchase() const;

    // --- buying, moving, merging, swapping, selling ---
    // A random tower of an unlocked type into the first free bench slot for 4 × city level;
    // null (nothing charged) with no type unlocked, no free slot or too little gold.
    Tower* purchaseTower();
    // The price of a tower however it is bought: 4 × city level (0 without a profile).
    static int PurchasePrice(const GameManager* profile);
    // The tower onto a free battle position or bench slot; its old slot is freed. Null when
    // the area is closed, a sell zone or taken.
    Tower* TranspositionTower(Tower* tower, IPlacementArea* area);
    Tower* TranspositionTower(Tower* tower, IPlacementArea* area, IntVector2 grid);
    // Two towers of the same name and level become one of the next level on the target's
    // slot; the source's slot is freed. Null when they do not match.
    Tower* CombinationTower(Tower* source, Tower* target);
    // Each tower takes the other's slot. False when they cannot.
    bool ExchangeTower(Tower* carried, Tower* target);
    // Pays GetSellLevel (2 × city level) and removes the tower.
    bool SellTower(Tower* tower);
    void SellSelectedTower();
    // Merges at most one equal pair of idle bench towers while the auto-merge boost runs.
    void AutoCombination();
    // Ends the first level's guide step 5 and starts the first wave (2 s after the first move).
    void OpenGuideList5();

    // --- the pointer half (ui/level/GameUIPointer.cpp): pointers to areas and towers ---
    UIPointer WrapPointer(const Core::Input::PointerInfo& pointer) const;
    bool IsOverUI(const Core::Input::PointerInfo* pointerInfo) const;
    void PlacementAreaRaycast(UIPointer& pointer) const;
    void TryMoveGhost(const Core::Input::PointerInfo& pointer, bool hideWhenInvalid);
    void MoveGhost(UIPointer& pointer, bool hideWhenInvalid);
    void MoveGhostWithRaycastHit(const engine::RaycastHit& hit);
    void MoveGhostOntoWorld(const engine::Ray& ray, bool hideWhenInvalid);
    void MoveGhostToCenter();
    glm::vec3 GetGhostPosition() const;
    bool IsPointerOverGhost(const Core::Input::PointerInfo& pointer);
    // Picks up the tower under the pointer (on press); false when there is none to take.
    bool TrySelectMoveTower(const Core::Input::PointerInfo& info);
    void TrySelectTower(const Core::Input::PointerInfo& info);
    // Drops the carried tower (on release): moves, merges, swaps, sells or puts it back.
    void TryPutDownTower(const Core::Input::PointerInfo& info);
    // The ghost of a build state bought where it stands, for the price of a purchase, at
    // city level - 1; null (nothing charged) when it cannot stand there or is not affordable.
    Tower* BuyTower();
    // The tower standing on an area, or null.
    Tower* TowerOn(const IPlacementArea* area) const;

    // --- selection ---
    void SelectTower(Tower* tower);
    void DeselectTower();
    void UpgradeSelectedTower();

    // --- slots and labels ---
    void InitPlacementPostList();
    // Re-creates a saved tower; false (with a warning) for a record it cannot place.
    bool InitTower(const std::string& typeName, int TowerPlacemenIndex, int level);
    const std::vector<PlacementAreaRef>& GetJobPlacementPostList() const {
        return m_PlacementPostList;
    }
    // The number of bench slots the job level can open (0 without a build flow).
    static int PlacementPostCount() {
        return instanceExists() ? static_cast<int>(instance->m_PlacementPostList.size()) : 0;
    }
    IPlacementArea* GetPlacementArea(int index) const;
    void UpdataTowerLevelUi(int index, Tower* tower);
    void OpenTowerLevelUi(int index);
    void CloseTowerLevelUi(int index);
    void SetupRadiusVisualizer(Tower* tower, engine::Transform* ghost);
    void HideRadiusVisualizer();

    // Numbers the children of PlacementAreas and makes their labels (at creation; again after
    // PlacementAreas is set on a build flow already alive).
    void ScanPlacementAreas();

    // The prototype the library lists under this name (what copies are made from).
    const Tower* FindTowerTemplate(const std::string& towerName) const;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    RadiusVisualizerController* Rings();
    Tower* TowerUnder(const UIPointer& pointer) const;
    engine::Camera* PointerCamera() const;
    void ListenToPurse();
    void OnCurrencyChanged();
    void OnTowerDied(Core::Health::DamageableBehaviour* tower);
    // Ends a carry that a build operation completed: the ghost goes, the state is Normal.
    void FinishCarry();
    void RequireMoveState() const;
    bool CanTakePart(const Tower* tower) const;
    Tower* Create(const Tower* prototype, IPlacementArea* area, IntVector2 grid, int level,
                  CreatedTowerType type);
    void CompleteAutoCombination(engine::Ref<Tower> a, engine::Ref<Tower> b, int effectIndex);
    void Unlock(Tower* tower);

    State m_State = State::Normal;
    engine::PauseToken m_Pause;  // held while Paused or GameOver
    bool m_PauseShowsMenu = true;
    engine::Subscription m_CurrencySub;
    engine::Subscription m_SelectedRemovedSub;
};

}  // namespace TowerDefense::UI
