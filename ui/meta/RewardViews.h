#pragma once
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "progression/RandomRewardData.h"
#include "ui/common/Widgets.h"

class GameManager;
struct TowerScienceData;

namespace TowerDefense::UI {

class RewardUI;
class unlockedUI;

// How one reward record reads to the player: picture, name and amount, and for what can be
// levelled with it (tower fragments, prestige badges, job fragments) the level and have/need.
// An unknown tower or badge keeps its raw name and the plain picture rather than showing the
// line before it.
struct RewardView {
    std::string sprite, name;
    int num = 0;
    bool hasProgress = false;
    int level = 0;
    int have = 0, need = 0;
    bool canLevel = false;  // can be levelled up now
    bool isTower = false;   // tower fragments (the list shows their bar's background)
    // have / need limited to 0..1; a need of 0 reads as full, never as a division by nothing.
    float fraction() const;
};
RewardView DescribeReward(GameManager& profile, const Game::RewardData& record);

// The pictures the reward screens show, as sprite names.
namespace Pictures {
inline constexpr const char* kBadge = "badge_empty";  // a badge whose picture is unknown
inline constexpr const char* kTower = "towers";       // a tower without a portrait
std::string Materials();
std::string City();
std::string Post();
std::string Badge(int imageIndex);
// The tower's HeadSprite, or the plain tower picture when that names no sprite.
std::string Portrait(const TowerScienceData& science);
}  // namespace Pictures

// One line of the reward list.
class piecesTowerUi : public engine::Component {
public:
    engine::Ref<engine::Label> m_num, m_piecesName, mLevel;
    engine::Ref<engine::Image> m_Image;
    engine::Ref<ProgressRow> mProgress;  // the bar and its "have/need" text
    engine::Ref<engine::Entity> mIsLevel, mProgressBg;

    void UpdataUi(const Game::RewardData& record);
};

// The popup's first view: the rewards revealed one at a time, a tap each; the tap after the
// last switches the popup to the full list.
class singleRewardUi : public engine::Component {
public:
    engine::Ref<engine::Image> m_Image;
    engine::Ref<ProgressRow> mProgress;  // the bar and its "have/need" text
    engine::Ref<engine::Entity> m_bg, mIsLevel, mProgress_bg;
    engine::Ref<engine::Entity> m_Closed;  // the closed box shown before the first tap
    engine::Ref<engine::Label> m_name, m_num, mLevel;
    engine::Ref<engine::Label> m_Hint;  // "点击开启" / "点击继续" / "点击查看全部"
    engine::Ref<engine::UiRect> m_Card;  // the card that pops at each reveal
    int m_n = 0;
    engine::Ref<TowerDefense::UI::RewardUI> RewardUI;

    void OnBeforeFirstTick() override;
    void Init(TowerDefense::UI::RewardUI* popup);
    void OnBtn();
    // The switch to the full list.
    void SetUi();
    void UpdateUi();

private:
    void ShowHint();
    void Pop();
};

// The popup's second view: every reward of the grant, and one extra roll for a video.
class allRewardUi : public engine::Component {
public:
    engine::Ref<ItemList> mpiecesTowerUiList;  // entries carry a piecesTowerUi
    engine::Ref<engine::Entity> m_SubBtn;
    engine::Ref<engine::Label> m_RollNote;  // what the extra roll brought, after it
    engine::Ref<TowerDefense::UI::RewardUI> RewardUI;
    engine::Ref<unlockedUI> m_unlockedUI;
    bool m_isbox = false;

    void InitpiecesTowerUiList(TowerDefense::UI::RewardUI* popup, bool isbox);
    void OnBtn();
    void OnBtnSub();
    void WatchTVWarn();
    // The extra roll's grant as the video journal names it.
    std::string ExtraRollGrant() const;
    void Refill();

private:
    int m_CountBeforeRoll = 0;
};

// The name line of one tower type in the unlock announcement.
class unlockedUIItem : public engine::Component {
public:
    engine::Ref<engine::Label> mName;
    void OnBeforeFirstTick() override;
    void OpenUi(const std::string& name);
};

// Announces a newly unlocked tower.
class unlockedUI : public engine::Component {
public:
    engine::Ref<engine::Image> m_Image;
    std::vector<engine::Ref<unlockedUIItem>> unlockedUIItemList;  // one per tower type
    bool m_isbox = false;

    // Shows the tower's portrait and its name in the item of its type; false (nothing shown)
    // for a tower the profile does not know.
    bool OpenUi(const std::string& TowerName, bool isbox);
    void OnBtn();
};

// Lets a level's wave go on after its reward dialogs.
void CarryOnWithTheLevel();

}  // namespace TowerDefense::UI
