#pragma once
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "progression/ProfileRecords.h"
#include "progression/TowerBadgeData.h"
#include "ui/common/Widgets.h"

namespace TowerDefense::UI {

class newTowerUI;
class TowerBadgeUpUi;

// One badge slot on the hub: closed until its tower type has enough stars, then "已解锁",
// and with a badge its picture and level.
class TowerBadgeLevelItemUi : public engine::Component {
public:
    // --- authored: the slot it shows ---
    int TowerLevelType = 0;
    int levelIndex = 0;
    engine::Ref<engine::Entity> m_islock;
    engine::Ref<engine::Label> m_Text;
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Button> m_Button;
    engine::Ref<newTowerUI> m_newTowerUI;

    // The total star level of a type at which slot 0, 1, 2, 3 opens; any other slot never does.
    static bool IsOpen(int levelIndex, int totalStarLevel);

    void OnCreate() override;
    void UpdataUi(int level, const TowerBadgeLattice* lattice, newTowerUI* hub);
    void OnBtn();
    bool isOpen() const { return m_Open; }

private:
    bool m_Open = false;
};

// One entry of the badge panel's list.
class medal_UIItem : public engine::Component {
public:
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Label> m_LevelText;
    engine::Ref<engine::Entity> isSelect;
    int m_index = 0;
    engine::Ref<TowerBadgeUpUi> m_TowerBadgeUpUi;
    bool m_isSelect = false;

    void UpdateUi(const TowerBadge& badge, int index, TowerBadgeUpUi* panel);
    void Selection(bool isbSelect);
    void OnBtn();
};

// The badge panel of one slot: change mode lists the unplaced badges to equip (or takes the
// slot's badge out), strengthen mode lets the player pick badges to feed to the slot's badge
// and previews the experience they give.
class TowerBadgeUpUi : public engine::Component {
public:
    enum class ScreenTpye { whole = -1, attack = 0, Skill = 1, attribute = 2 };

    // --- authored ---
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Label> m_LevelText, m_nameText, m_Tips1, m_Tips2, m_TypeText;
    // The list's entries (made by its factory, reused on every rebuild).
    engine::Ref<ItemList> m_medal_UIItem;
    engine::Ref<engine::Button> m_Unload_Btn;
    engine::Ref<engine::Label> m_Tips;
    engine::Ref<engine::Button> m_ok, m_equipment;
    engine::Ref<engine::Label> m_progressText;
    engine::Ref<ProgressRow> m_progress;
    // A line that says why nothing happened (a refused equip, a badge at its top level).
    engine::Ref<engine::Label> m_Hint;
    // Shown while the list is empty, and while the slot is.
    engine::Ref<engine::Entity> m_Empty, m_EmptySlot;
    // A list laid out as a grid: its rectangle grows to rows of that height (0: left alone).
    int listColumns = 0;
    float listRowHeight = 0;

    // --- state ---
    std::vector<TowerBadge> mScreenList;
    std::vector<TowerBadge> mAddScreenList;
    int mSelectionIndex = -1;
    int m_TowerLevelType = 0;
    int m_levelIndex = 0;
    int m_UiType = 0;
    int m_ScreenTpye = -1;
    TowerBadge mTowerBadge;
    TowerDefense::Game::TowerBadgeData mTowerBadgeData;
    bool mHasSlotBadge = false;

    void OnActivate() override;
    void OnDeactivate() override;
    void UpdataUi(int TowerLevelType, int levelIndex, int UiType);
    void Screen(int screenTpye);
    void UpdataItemList();
    void Selection(int index);
    void equipment();
    void Unload();
    void AddLevel();
    void Close();

    // The experience the preview shows: the slot badge's plus what the picked badges give.
    int PreviewExp() const;
    medal_UIItem* Entry(int index) const;

private:
    void Refresh() { UpdataUi(m_TowerLevelType, m_levelIndex, m_UiType); }
    void ShowDetail(bool shown);
    void ShowPreview(int exp);
    void Hint(const std::string& text);
    bool SlotBadgeAtTop() const;
    std::vector<engine::Subscription> m_Subs;
};

}  // namespace TowerDefense::UI
