#pragma once
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "ui/common/Widgets.h"

struct TowerScienceData;

namespace TowerDefense::UI {

class TowerBadgeLevelItemUi;
class TowerBadgeUpUi;
class TowermiddleUI;
class TowerUP;

// Small helpers the tower and badge screens share.
namespace TowerScreen {
// "{0}/{1}".
std::string Ratio(long long have, long long need);
// A bar's fill of have/need, at most 1; a need of 0 or less reads as a full bar (nothing left
// to reach), never as a division by nothing.
float Fraction(double have, double need);
void SetBar(ProgressRow* bar, double have, double need);
void SetText(const engine::Ref<engine::Label>& label, const std::string& text);
void Show(const engine::Ref<engine::Entity>& entity, bool shown);
// The sprite on the image; an empty name leaves the image as it was.
void SetPicture(const engine::Ref<engine::Image>& image, const std::string& sprite);
// The picture of a badge row's ImageIndex from the build flow's list; empty when there is no
// build flow or the index lies outside its list.
std::string BadgeSprite(int imageIndex);
// "属性类型", "技能类型" or "攻击类型" by the badge type (0 attack, 1 skill, 2 attribute).
std::string BadgeTypeText(int type);
// A number as plain decimal text: 2.5 -> "2.5", 9 -> "9".
std::string Plain(float value);
// The model score of a type index at a star level (b + a x stars).
int ModelScore(int typeIndex, int starLevel);
// The highest star level a tower reaches.
constexpr int kMaxStarLevel = 40;
}  // namespace TowerScreen

// The tower and badge hub: the tower list, the materials and gems, the total star level of
// each tower type and its four badge slots, the badge panel and the slot detail. It holds a
// pause token while open (a counted pause, so the pause menu, which follows the build flow's
// own pause, stays closed behind it).
class newTowerUI : public Modal {
public:
    // --- authored ---
    engine::Ref<engine::Label> m_UrbanMaterialsText, m_MasonryText;
    engine::Ref<engine::Label> m_TotalStarLevel0Text, m_TotalStarLevel1Text,
        m_TotalStarLevel2Text, m_TotalStarLevel3Text;
    std::vector<engine::Ref<TowerBadgeLevelItemUi>> m_TowerBadgeLevelItemUiList;
    engine::Ref<TowerBadgeUpUi> m_TowerBadge;
    engine::Ref<TowermiddleUI> m_TowermiddleUI;
    engine::Ref<engine::Entity> m_ItemList;
    // The upgrade screens the build flow shares (handed to it when the hub first opens, as the
    // build flow of a scene being built is not reachable yet).
    engine::Ref<TowerUP> m_TowerUPScreen, m_CityUPScreen;

    void OnBeforeFirstTick() override;
    void OnActivate() override;
    void OnDeactivate() override;

    void UpdataTotalStarLevel(bool isUpdataEquipmentBadge);
    // A slot widget was pressed: the badge panel for an empty slot, the detail otherwise.
    void OpenTowermiddleUI(int TowerLevelType, int levelIndex);
    // The badge panel for the slot in a mode (0 change, 1 strengthen).
    void OpenTowerBadgeUp(int TowerLevelType, int levelIndex, int type);
    void CloseUi();
    void updateMasonryText();
    void UpdataUrbanMaterialsText();

    engine::Label* TotalStarLevelText(int type) const;

private:
    void OnTowerLevel();
    void OnBadges();
    void OnShopping();
    std::vector<engine::Subscription> m_Subs;
};

// One entry of the hub's tower list: a tower ("City" for the city level, "post" for the job
// level) with its level, fragments and marks.
class TowerItem : public engine::Component {
public:
    std::string mTowerName;
    engine::Ref<engine::Label> m_name, mLevel, mTowerFragmentText;
    engine::Ref<ProgressRow> mProgress;
    engine::Ref<engine::Entity> mIsLevel;     // an upgrade is affordable
    engine::Ref<engine::Entity> isUnlock;     // shown while the tower is locked
    engine::Ref<engine::Entity> mSelection;   // the model in use of its type
    engine::Ref<engine::Entity> mIsMax;       // the job level is at its maximum
    engine::Ref<engine::Entity> mIsStarMax;   // the tower is at the highest star level

    void OnActivate() override;
    void OnDeactivate() override;
    void UpdataUi();
    void OnBtn();

private:
    std::vector<engine::Subscription> m_Subs;
};

class TowerUPShow;

// The upgrade screen: one tower's star promotion and model switch, or the city ("City") or
// job ("post") level.
class TowerUP : public engine::Component {
public:
    // --- authored ---
    engine::Ref<engine::Label> m_name, mLevel, mTowerFragmentText, mBelowTowerFragmentText,
        mUrbanMaterialsText;
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Entity> mIsLevel;
    engine::Ref<ProgressRow> mProgress;
    engine::Ref<engine::Button> mPromoteTowerScienceLevel_Btn, mActivation_Btn;
    engine::Ref<engine::Label> m_score_now, m_score_next;
    engine::Ref<ProgressRow> m_StarLevelprogress_now, m_StarLevelprogress_next;
    engine::Ref<engine::Label> m_StarLevelText_now, m_StarLevelText__next;
    engine::Ref<engine::Label> m_FireRateText, m_effectRadiusText;
    engine::Ref<TowerUPShow> mTowerUPShow;
    engine::Ref<engine::Label> mCityTopsText, mCityLextText, mCityNextLevelText, mCitySHText;
    engine::Ref<engine::Animator> _Animator;
    // The picture of what a level-up takes (prestige badges for the city, job fragments for
    // the post; may be absent).
    engine::Ref<engine::Image> m_PiecesImage;
    std::string mTowerName;

    void OnActivate() override;
    void OnDeactivate() override;
    void OpenUi(const std::string& towerName);
    void UpdateUi(const std::string& towerName);
    void PromoteTowerScienceLevel();
    void LevelCity();
    void Activation();
    void UpdataTowerLevel();
    void UpdataSwitchTower();
    void Close();
    void PlayOpen(const std::string& state);

private:
    void UpdateLevelSubject(const std::string& towerName);
    void UpdateTowerSubject(const std::string& towerName);
    void Refresh() { UpdateUi(mTowerName); }
    std::vector<engine::Subscription> m_Subs;
};

// The result of a promotion: the star level reached and what it added.
class TowerUPShow : public engine::Component {
public:
    engine::Ref<engine::Label> m_name, mLevel, m_StarLevelText_now, m_StarLevelText__next,
        m_FireRateText, m_effectRadiusText;
    engine::Ref<engine::Image> m_Image;
    void UpdateUi(const std::string& towerName);
    void Cloes();
};

// The detail of an occupied badge slot.
class TowermiddleUI : public engine::Component {
public:
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Label> m_LevelText, m_nameText, m_Tips1, m_Tips2, m_TypeText;
    engine::Ref<newTowerUI> m_newTowerUI;
    int m_TowerLevelType = 0;
    int m_levelIndex = 0;

    void UpdataUi(int TowerLevelType, int levelIndex, newTowerUI* hub);
    void OnBtn_replace();
    void OnBtn_Strengthen();
    void Close();
};

// Fire rate and effect radius of a tower's first level, as the screens show them.
void ShowFirstLevelFigures(const std::string& towerName, const engine::Ref<engine::Label>& fireRate,
                           const engine::Ref<engine::Label>& radius);

}  // namespace TowerDefense::UI
