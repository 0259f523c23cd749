/*
 * Shows and upgrades towers, the city and the job posts, and opens the badge slots of the four
 * tower types. The hub, newTowerUI, lends its upgrade screens to GameUI when that has none; a
 * TowerItem then opens the right one through GameUI for its own name. Buttons call the profile,
 * and the profile's events bring the screens up to date, so a handler does not redraw after its
 * own call. Subscriptions are made on activation and dropped on deactivation. The detail and badge
 * panels exclude each other, and the hub does the switching.
 */
#include "ui/meta/TowerScreens.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "towers/Affectors.h"
#include "towers/TowerLevel.h"
#include "ui/level/GameUI.h"
#include "ui/meta/BadgeScreens.h"

namespace TowerDefense::UI {

namespace {

// Asks instanceExists before fetching, and returns null when there is no profile. Callers test for
// null and leave their labels as they are.
GameManager* Profile() {
    return GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
}

GameUI* BuildFlow() {
    return GameUI::instanceExists() ? GameUI::instance.get() : nullptr;
}

// These two names are not towers. Their level and fragments are plain fields of the profile, so
// they must be sorted out before any lookup in the tower table.
bool IsLevelSubject(const std::string& name) {
    return name == "City" || name == "post";
}

// The caption label of a button: its first child's.
void SetCaption(const engine::Ref<engine::Button>& button, const std::string& text) {
    if (engine::Button* b = button.get())
        if (engine::Label* l = ButtonLabel(*b)) l->text = text;
}

void Enable(const engine::Ref<engine::Button>& button, bool enabled) {
    if (engine::Button* b = button.get()) b->interactable = enabled;
}

}  // namespace

// ------------------------------------------------------------------ helpers

namespace TowerScreen {

std::string Ratio(long long have, long long need) {
    return std::to_string(have) + "/" + std::to_string(need);
}

// Written as negated comparisons so that NaN lands in the guarded branch. A need of 0, negative or
// NaN gives 1, a negative or NaN share gives 0, and a surplus such as 5 of 3 is cut to 1.
float Fraction(double have, double need) {
    if (!(need > 0)) return 1.0f;
    const double f = have / need;
    if (!(f >= 0)) return 0.0f;
    return static_cast<float>(std::min(f, 1.0));
}

void SetBar(ProgressRow* bar, double have, double need) {
    if (bar) bar->SetFraction(Fraction(have, need));
}

void SetText(const engine::Ref<engine::Label>& label, const std::string& text) {
    if (engine::Label* l = label.get()) l->text = text;
}

void Show(const engine::Ref<engine::Entity>& entity, bool shown) {
    if (engine::Entity* e = entity.get()) e->SetActive(shown);
}

// An empty sprite name keeps the picture already shown instead of blanking it.
void SetPicture(const engine::Ref<engine::Image>& image, const std::string& sprite) {
    if (engine::Image* i = image.get(); i && !sprite.empty()) i->SetSprite(sprite);
}

// Without GameUI the result is empty, which SetPicture then ignores.
std::string BadgeSprite(int imageIndex) {
    const GameUI* ui = BuildFlow();
    return ui ? ui->BadgeSprite(imageIndex) : std::string();
}

std::string BadgeTypeText(int type) {
    switch (type) {
        case 2: return "属性类型";
        case 1: return "技能类型";
        case 0: return "攻击类型";
        default: return "";
    }
}

std::string Plain(float value) {
    if (!std::isfinite(value)) return "0";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A straight line in the star level: b is the score at star 0 and a the gain per star. Type 2 at
// star 3 gives 1000 + 600 * 3 = 2800. Index 0 and unknown indices use 300 and 450.
int ModelScore(int typeIndex, int starLevel) {
    int a = 300, b = 450;
    switch (typeIndex) {
        case 1: a = 400; b = 650; break;
        case 2: a = 600; b = 1000; break;
        case 3: a = 800; b = 2000; break;
        default: break;
    }
    return b + a * starLevel;
}

}  // namespace TowerScreen

using namespace TowerScreen;

// Shared by the upgrade screen and the promotion result. If the profile has no data for the tower,
// both labels keep their old text.
void ShowFirstLevelFigures(const std::string& towerName, const engine::Ref<engine::Label>& fireRate,
                           const engine::Ref<engine::Label>& radius) {
    GameManager* gm = Profile();
    Towers::TowerLevel* level = gm ? gm->GetTowerData(towerName) : nullptr;
    if (!level) return;
    SetText(fireRate, Plain(level->GetTowerFireRate()));
    // Only the first visualizer's radius is shown. A tower without one, or with a null first
    // entry, leaves the radius label unchanged.
    const auto visualizers = level->GetRadiusVisualizers();
    if (!visualizers.empty() && visualizers.front())
        SetText(radius, Plain(visualizers.front()->effectRadius()));
}

// ------------------------------------------------------------------ newTowerUI

void newTowerUI::OnBeforeFirstTick() {
    UpdataUrbanMaterialsText();
}

void newTowerUI::OnActivate() {
    // Opened by its entity being switched on: hold the pause and take part like any dialog,
    // among the shown ones too, so that Escape closes it rather than pausing over it.
    Modal::OnActivate();
    Show();
    m_Subs.clear();
    // A tower still being placed is put back before the hub is used. The upgrade screens are
    // handed over only where GameUI has none, so screens already set there stay; TowerItem::OnBtn
    // relies on these two fields.
    if (GameUI* ui = BuildFlow()) {
        if (ui->isPlacementState()) ui->CancelGhostPlacement(false);
        if (!ui->towerUP) ui->towerUP = m_TowerUPScreen;
        if (!ui->CityUP) ui->CityUP = m_CityUPScreen;
    }
    // City, job and tower levels all refresh the materials figure, since each upgrade may change
    // it. The tower level also refreshes the star totals.
    if (GameManager* gm = Profile()) {
        m_Subs.push_back(gm->UpdataUrbanMaterials.Subscribe(this, &newTowerUI::UpdataUrbanMaterialsText));
        m_Subs.push_back(gm->UpdataCityLevel.Subscribe(this, &newTowerUI::UpdataUrbanMaterialsText));
        m_Subs.push_back(gm->UpdataJobLevel.Subscribe(this, &newTowerUI::UpdataUrbanMaterialsText));
        m_Subs.push_back(gm->UpdataTowerLevel.Subscribe(this, &newTowerUI::OnTowerLevel));
        m_Subs.push_back(gm->UpdataEquipmentBadge.Subscribe(this, &newTowerUI::OnBadges));
        m_Subs.push_back(gm->UpdataAddLevelBadge.Subscribe(this, &newTowerUI::OnBadges));
        // The shop's purchases change the materials and gems too.
        m_Subs.push_back(gm->UpdataShopingUrbanMaterials.Subscribe(this, &newTowerUI::OnShopping));
    }
    UpdataUrbanMaterialsText();
    // Passing false also closes both badge panels, so the hub opens without a panel left from its
    // last use.
    UpdataTotalStarLevel(false);
    updateMasonryText();
}

void newTowerUI::OnDeactivate() {
    m_Subs.clear();
    Modal::OnDeactivate();
}

void newTowerUI::OnTowerLevel() {
    UpdataUrbanMaterialsText();
    UpdataTotalStarLevel(false);
}

void newTowerUI::OnShopping() {
    UpdataUrbanMaterialsText();
    updateMasonryText();
}

// Passing true leaves the badge panels open, so equipping or strengthening a badge does not close
// the panel it was done in.
void newTowerUI::OnBadges() {
    UpdataTotalStarLevel(true);
}

// Accepts types 0 to 3; any other type gives null, as does a label that is not set.
engine::Label* newTowerUI::TotalStarLevelText(int type) const {
    switch (type) {
        case 0: return m_TotalStarLevel0Text.get();
        case 1: return m_TotalStarLevel1Text.get();
        case 2: return m_TotalStarLevel2Text.get();
        case 3: return m_TotalStarLevel3Text.get();
        default: return nullptr;
    }
}

// The flag tells a badge change from the rest. When false, both badge panels are closed before
// anything is redrawn, even if there is no profile.
void newTowerUI::UpdataTotalStarLevel(bool isUpdataEquipmentBadge) {
    if (!isUpdataEquipmentBadge) {
        if (TowerBadgeUpUi* panel = m_TowerBadge.get()) panel->entity().SetActive(false);
        if (TowermiddleUI* detail = m_TowermiddleUI.get()) detail->entity().SetActive(false);
    }
    GameManager* gm = Profile();
    if (!gm) return;
    // Worked out once per type and then shared by all slots of that type, because a slot's look
    // depends on its type's star total.
    int totals[4];
    for (int t = 0; t < 4; ++t) {
        totals[t] = gm->GetTotalStarLevel(t);
        if (engine::Label* l = TotalStarLevelText(t)) l->text = "总星数：" + std::to_string(totals[t]);
    }
    for (const auto& ref : m_TowerBadgeLevelItemUiList) {
        TowerBadgeLevelItemUi* slot = ref.get();
        // The range test protects the index into totals, as TowerLevelType is a plain number on
        // the slot.
        if (!slot || slot->TowerLevelType < 0 || slot->TowerLevelType > 3) continue;
        slot->UpdataUi(totals[slot->TowerLevelType],
                       gm->GetTowerBadgeLattice(slot->TowerLevelType, slot->levelIndex), this);
    }
}

// A filled slot opens the badge's detail; an empty one goes straight to the badge panel in mode 0,
// the same mode the detail's replace button asks for.
void newTowerUI::OpenTowermiddleUI(int TowerLevelType, int levelIndex) {
    GameManager* gm = Profile();
    if (!gm) return;
    // A slot naming a badge that is not there counts as empty.
    if (!gm->BadgeInSlot(TowerLevelType, levelIndex)) {
        if (TowermiddleUI* detail = m_TowermiddleUI.get()) detail->entity().SetActive(false);
        if (TowerBadgeUpUi* panel = m_TowerBadge.get()) {
            panel->entity().SetActive(true);
            panel->UpdataUi(TowerLevelType, levelIndex, 0);
        }
        return;
    }
    if (TowermiddleUI* detail = m_TowermiddleUI.get()) {
        detail->entity().SetActive(true);
        detail->UpdataUi(TowerLevelType, levelIndex, this);
    }
    if (TowerBadgeUpUi* panel = m_TowerBadge.get()) panel->entity().SetActive(false);
}

// Hides the detail first so that the two panels are not shown together. The type is passed on
// unchanged: 0 comes from replace and 1 from strengthen.
void newTowerUI::OpenTowerBadgeUp(int TowerLevelType, int levelIndex, int type) {
    if (TowermiddleUI* detail = m_TowermiddleUI.get()) detail->entity().SetActive(false);
    if (TowerBadgeUpUi* panel = m_TowerBadge.get()) {
        panel->entity().SetActive(true);
        panel->UpdataUi(TowerLevelType, levelIndex, type);
    }
}

void newTowerUI::CloseUi() {
    CloseModal();
}

void newTowerUI::updateMasonryText() {
    if (GameManager* gm = Profile()) SetText(m_MasonryText, std::to_string(gm->masonry));
}

void newTowerUI::UpdataUrbanMaterialsText() {
    if (GameManager* gm = Profile()) SetText(m_UrbanMaterialsText, std::to_string(gm->m_UrbanMaterials));
}

// ------------------------------------------------------------------ TowerItem

void TowerItem::OnActivate() {
    // Drawn at once, because changes made while the item was inactive did not reach it.
    UpdataUi();
    m_Subs.clear();
    if (GameManager* gm = Profile()) {
        m_Subs.push_back(gm->UpdataTowerLevel.Subscribe(this, &TowerItem::UpdataUi));
        m_Subs.push_back(gm->UpdataCityLevel.Subscribe(this, &TowerItem::UpdataUi));
        m_Subs.push_back(gm->UpdataJobLevel.Subscribe(this, &TowerItem::UpdataUi));
        m_Subs.push_back(gm->UpdataSwitchTower.Subscribe(this, &TowerItem::UpdataUi));
    }
}

void TowerItem::OnDeactivate() {
    m_Subs.clear();
}

// Handles three kinds of subject: the city, the job posts and real towers. The first two return
// early because they have no row in the tower table.
void TowerItem::UpdataUi() {
    GameManager* gm = Profile();
    if (!gm) return;
    if (mTowerName == "City") {
        SetText(mLevel, std::to_string(gm->m_CityLevel));
        // A city level counts against 3 badges, so owning 2 reads "2/3" with the bar at two
        // thirds. Whether the upgrade mark shows is left to the profile's own rule, not to the
        // bar.
        SetText(mTowerFragmentText, Ratio(gm->m_PrestigeBadge, 3));
        Show(mIsLevel, gm->IsAddLevelCity());
        SetBar(mProgress.get(), gm->m_PrestigeBadge, 3);
        return;
    }
    if (mTowerName == "post") {
        SetText(mLevel, std::to_string(gm->mJobLevel));
        SetText(mTowerFragmentText, Ratio(gm->mJobFragments, 3));
        Show(mIsLevel, gm->IsAddJobLevel());
        SetBar(mProgress.get(), gm->mJobFragments, 3);
        Show(mIsMax, gm->isJobLevelMax());
        return;
    }
    const TowerScienceData* science = gm->GetTowerScienceData(mTowerName);
    // An unknown name leaves the item as it was.
    if (!science) return;
    SetText(m_name, science->name);
    // The entity called isUnlock appears while the tower is locked, the reverse of the science
    // field of the same name.
    Show(isUnlock, !science->isUnlock);
    // One tower is chosen per TypeLevel. This item is marked when its TypeIndex is the chosen id
    // of its TypeLevel and the tower is unlocked.
    Show(mSelection,
         science->isUnlock && science->TypeIndex == gm->GetTowerChoiceId(science->TypeLevel));
    SetText(mLevel, std::to_string(science->StarLevel));
    int need = 0, cost = 0;
    // Fills need and cost for the tower's present star; both begin at 0.
    GameManager::GetTowerFragment(need, cost, *science);
    const int owned = gm->GetTowerFragments(mTowerName);
    const bool atMax = science->StarLevel >= kMaxStarLevel;
    SetText(mTowerFragmentText, Ratio(owned, need));
    // A tower at the highest star can take no promotion, however much it owns.
    Show(mIsLevel, !atMax && owned >= need && gm->m_UrbanMaterials >= cost);
    Show(mIsStarMax, atMax);
    SetBar(mProgress.get(), owned, need);
}

void TowerItem::OnBtn() {
    GameUI* ui = BuildFlow();
    if (!ui) return;
    const bool level = IsLevelSubject(mTowerName);
    // City and post share one screen and towers use the other. Without GameUI or the screen, the
    // press does nothing.
    TowerUP* screen = level ? ui->CityUP.get() : ui->towerUP.get();
    if (!screen) return;
    // OpenUi switches the screen on and fills it before the opening animation starts.
    screen->OpenUi(mTowerName);
    screen->PlayOpen(level ? "CityUP_open_new" : "TowerUP_open_new");
}

// ------------------------------------------------------------------ TowerUP

void TowerUP::OnActivate() {
    // Cleared before subscribing, so switching the screen on twice does not double its handlers.
    m_Subs.clear();
    if (GameManager* gm = Profile()) {
        m_Subs.push_back(gm->UpdataTowerLevel.Subscribe(this, &TowerUP::UpdataTowerLevel));
        m_Subs.push_back(gm->UpdataCityLevel.Subscribe(this, &TowerUP::Refresh));
        m_Subs.push_back(gm->UpdataJobLevel.Subscribe(this, &TowerUP::Refresh));
        m_Subs.push_back(gm->UpdataSwitchTower.Subscribe(this, &TowerUP::UpdataSwitchTower));
    }
}

void TowerUP::OnDeactivate() {
    m_Subs.clear();
}

void TowerUP::PlayOpen(const std::string& state) {
    if (engine::Animator* a = _Animator.get()) {
        a->Play(state);
        return;
    }
    // Without an authored animation the screen springs up a little; the game is paused behind
    // it, so on real time.
    engine::Transform& t = entity().transform();
    // Starts at 92 percent of full size and reaches 1 in 0.15 seconds. BackOut runs slightly past
    // the target before settling, and the start scale is set on each opening so the spring
    // repeats.
    t.SetLocalScale(glm::vec3(0.92f, 0.92f, 1.0f));
    engine::Tweens::Scale(t, glm::vec3(1.0f), 0.15f, engine::Ease::BackOut).SetUnscaled();
}

void TowerUP::OpenUi(const std::string& towerName) {
    // Switched on before it is filled, so the screen appears even if the name is unknown and the
    // labels stay as they were.
    entity().SetActive(true);
    UpdateUi(towerName);
    GameManager* gm = Profile();
    if (!gm) return;
    // Opening the screen is itself a tutorial step in two levels. Level 5 goes from guide 7 to 8,
    // which UpdataTowerLevel ends; level 10 goes from 10 to 11, which UpdataSwitchTower ends.
    if (gm->m_level == 5) {
        gm->EndGuideList(7);
        gm->OpenGuideList(8);
    } else if (gm->m_level == 10) {
        gm->EndGuideList(10);
        gm->OpenGuideList(11);
    }
}

void TowerUP::UpdateUi(const std::string& towerName) {
    // Any redraw hides the promotion result. UpdataTowerLevel therefore has to show it after
    // calling this, not before.
    if (TowerUPShow* show = mTowerUPShow.get()) show->entity().SetActive(false);
    // Kept for the buttons and event handlers, which take no name and act on the subject shown
    // last.
    mTowerName = towerName;
    if (IsLevelSubject(towerName))
        UpdateLevelSubject(towerName);
    else
        UpdateTowerSubject(towerName);
}

void TowerUP::UpdateLevelSubject(const std::string& towerName) {
    GameManager* gm = Profile();
    if (!gm) return;
    // Anything but "City" is treated as the job posts here; UpdateUi lets only those two names
    // through.
    const bool city = towerName == "City";
    const int level = city ? gm->m_CityLevel : gm->mJobLevel;
    const int owned = city ? gm->m_PrestigeBadge : gm->mJobFragments;
    const bool affordable = city ? gm->IsAddLevelCity() : gm->IsAddJobLevel();
    // The job level stops where the bench has no more slots to open.
    const bool atMax = !city && gm->isJobLevelMax();
    SetText(m_name, city ? "城市升级" : "岗位升级");
    SetText(mCityTopsText, city ? "城市等级" : "当前岗位数");
    SetText(mCitySHText, city ? "升级后可以招纳更高级的人才" : "升级后可以获得更多岗位");
    SetText(mLevel, std::to_string(level));
    SetText(mCityLextText, std::to_string(level));
    // At the top level the next level repeats the present one, so a maximum of 8 reads 8 and 8,
    // not 8 and 9.
    SetText(mCityNextLevelText, atMax ? std::to_string(level) : std::to_string(level + 1));
    if (GameUI* ui = BuildFlow()) SetPicture(m_Image, city ? ui->CitySprite : ui->postSprite);
    SetPicture(m_PiecesImage, city ? "prestige" : "jobFragment");
    Show(mIsLevel, affordable);
    SetText(mTowerFragmentText, Ratio(owned, 3));
    SetText(mBelowTowerFragmentText, Ratio(owned, 3));
    SetText(mUrbanMaterialsText, "200");
    SetBar(mProgress.get(), owned, 3);
    // The button follows the profile's rule, which is also what decides the upgrade mark above.
    Enable(mPromoteTowerScienceLevel_Btn, affordable);
    // The maximum is tested first, so a finished job level reads as full and not as short of
    // materials.
    SetCaption(mPromoteTowerScienceLevel_Btn,
               atMax ? "已满级" : affordable ? (city ? "升星" : "升级") : "材料不足");
}

void TowerUP::UpdateTowerSubject(const std::string& towerName) {
    GameManager* gm = Profile();
    if (!gm) return;
    const TowerScienceData* science = gm->GetTowerScienceData(towerName);
    // With an unknown tower the earlier subject's figures remain, although mTowerName already
    // holds the new name.
    if (!science) return;
    const int star = science->StarLevel;
    const bool atMax = star >= kMaxStarLevel;
    SetText(m_name, science->name);
    SetPicture(m_Image, science->HeadSprite);
    SetText(m_score_now, std::to_string(ModelScore(science->TypeIndex, star)));
    // At the highest star both scores are equal. Below it the next one is a step higher: type 0 at
    // star 2 shows 1050 and 1350.
    SetText(m_score_next, atMax ? std::to_string(ModelScore(science->TypeIndex, star))
                                : std::to_string(ModelScore(science->TypeIndex, star + 1)));
    SetText(mLevel, std::to_string(star));
    int need = 0, cost = 0;
    // Looks the cost up by name, giving the fragments needed and the materials to pay, which feed
    // both the texts and the button.
    gm->GetTowerFragmentToName(need, cost, towerName);
    const int owned = gm->GetTowerFragments(towerName);
    SetText(mTowerFragmentText, Ratio(owned, need));
    SetText(mBelowTowerFragmentText, Ratio(owned, need));
    SetText(mUrbanMaterialsText, std::to_string(cost));
    // The profile refuses a promotion at the highest star and of a locked tower: the button
    // says so instead of offering it.
    const bool affordable =
        !atMax && science->isUnlock && owned >= need && gm->m_UrbanMaterials >= cost;
    Show(mIsLevel, affordable);
    Enable(mPromoteTowerScienceLevel_Btn, affordable);
    // The order picks the strongest reason: highest star, then locked, then affordable. Running
    // short is reported only when none of these applies.
    SetCaption(mPromoteTowerScienceLevel_Btn, atMax                ? "已满星"
                                              : !science->isUnlock ? "未解锁"
                                              : affordable         ? "升星"
                                                                   : "材料不足");
    // Compared within the tower's own TypeLevel, as each has its own choice. A tower in use cannot
    // be chosen again, and a locked one cannot be chosen at all.
    const bool inUse = science->TypeIndex == gm->GetTowerChoiceId(science->TypeLevel);
    Enable(mActivation_Btn, science->isUnlock && !inUse);
    SetCaption(mActivation_Btn, inUse && science->isUnlock ? "使用中" : "使用");
    SetBar(mProgress.get(), owned, need);
    int e0 = 0, m0 = 0, e1 = 0, m1 = 0;
    // Reads the figures for the present star and the one after it, so that the two labels can be
    // set side by side.
    GameManager::GetStarLevel(science->TypeLevel, star, e0, m0);
    GameManager::GetStarLevel(science->TypeLevel, star + 1, e1, m1);
    SetText(m_StarLevelText__next, std::to_string(m0));
    SetText(m_StarLevelText_now, "+" + std::to_string(m1));
    // Both bars use a fixed scale of 40 and start above zero. At star 5 they stand at 10/40 and
    // 15/40, a quarter and three eighths; SetBar caps them at full.
    SetBar(m_StarLevelprogress_now.get(), star + 5, 40);
    SetBar(m_StarLevelprogress_next.get(), star + 10, 40);
    ShowFirstLevelFigures(towerName, m_FireRateText, m_effectRadiusText);
}

// Asks the profile and redraws nothing itself. If the promotion goes through, the UpdataTowerLevel
// handler refreshes the screen and shows the result.
void TowerUP::PromoteTowerScienceLevel() {
    if (GameManager* gm = Profile()) gm->PromoteTowerScienceLevel(mTowerName);
}

void TowerUP::LevelCity() {
    GameManager* gm = Profile();
    if (!gm) return;
    // Relies on the subject set by the last UpdateUi. Any name but "City" raises the job level, so
    // this belongs to the screen for those two.
    if (mTowerName == "City")
        gm->AddLevelCity();
    else
        gm->AddJobLevel();
}

void TowerUP::Activation() {
    // The event that follows a switch leads to UpdataSwitchTower, which closes this screen.
    if (GameManager* gm = Profile()) gm->SwitchTower(mTowerName);
}

void TowerUP::UpdataTowerLevel() {
    // Comes first because it hides the result panel; the lines below then show it again with the
    // new star's figures.
    UpdateUi(mTowerName);
    if (!IsLevelSubject(mTowerName)) {
        if (TowerUPShow* show = mTowerUPShow.get()) {
            show->entity().SetActive(true);
            show->UpdateUi(mTowerName);
        }
    }
    GameManager* gm = Profile();
    // In level 5 the promotion ends the guide step begun in OpenUi, and the game is let run again.
    if (gm && gm->m_level == 5) {
        gm->EndGuideList(8);
        if (GameUI* ui = BuildFlow()) ui->Unpause();
    }
}

void TowerUP::UpdataSwitchTower() {
    UpdateUi(mTowerName);
    GameManager* gm = Profile();
    // In level 10 the switch ends guide step 11, opened in OpenUi, and lets the game run again.
    if (gm && gm->m_level == 10) {
        gm->EndGuideList(11);
        if (GameUI* ui = BuildFlow()) ui->Unpause();
    }
    // Comes last, as deactivation drops the subscriptions, including the one this handler is
    // called through.
    entity().SetActive(false);
}

void TowerUP::Close() {
    entity().SetActive(false);
}

// ------------------------------------------------------------------ TowerUPShow

void TowerUPShow::UpdateUi(const std::string& towerName) {
    GameManager* gm = Profile();
    const TowerScienceData* science = gm ? gm->GetTowerScienceData(towerName) : nullptr;
    // Without a row for the tower the panel keeps its previous text.
    if (!science) return;
    // Taken as the star just reached, so the comparison below looks back to star - 1, where
    // TowerUP looks ahead to star + 1.
    const int star = science->StarLevel;
    SetText(m_name, science->name);
    SetPicture(m_Image, science->HeadSprite);
    SetText(mLevel, std::to_string(star));
    int e0 = 0, m0 = 0, e1 = 0, m1 = 0;
    GameManager::GetStarLevel(science->TypeLevel, star, e0, m0);
    GameManager::GetStarLevel(science->TypeLevel, star - 1, e1, m1);
    SetText(m_StarLevelText_now, std::to_string(m0) + ",星阶:" + std::to_string(e0));
    // Shows the gain as a difference: if the figures are 30 now and 20 one star lower, the label
    // begins with 10.
    SetText(m_StarLevelText__next, std::to_string(m0 - m1) + ",星阶:" + std::to_string(e0 - e1));
    ShowFirstLevelFigures(towerName, m_FireRateText, m_effectRadiusText);
}

void TowerUPShow::Cloes() {
    entity().SetActive(false);
}

// ------------------------------------------------------------------ TowermiddleUI

void TowermiddleUI::UpdataUi(int TowerLevelType, int levelIndex, newTowerUI* hub) {
    // Type, index and hub are stored before the badge is looked up, so the two buttons act on this
    // slot even if the lookup fails.
    m_TowerLevelType = TowerLevelType;
    m_levelIndex = levelIndex;
    m_newTowerUI = engine::Ref<newTowerUI>(hub);
    GameManager* gm = Profile();
    // The badge is the player's own copy with its level and type; its name, picture and tip come
    // from the table row found by its id.
    const TowerBadge* badge = gm ? gm->BadgeInSlot(TowerLevelType, levelIndex) : nullptr;
    if (!badge) return;
    const Game::TowerBadgeData* row = gm->GetTowerBadgeData(badge->id);
    if (!row) {
        // A badge the table does not know: its level, and nothing left from the last badge.
        if (engine::Image* img = m_Image.get()) img->entity().SetActive(false);
        SetText(m_LevelText, "LV." + std::to_string(badge->level));
        SetText(m_nameText, "未知徽章");
        SetText(m_Tips1, "");
        SetText(m_Tips2, "");
        SetText(m_TypeText, BadgeTypeText(static_cast<int>(badge->type)));
        return;
    }
    // Needed after an unknown badge, which hides the picture; without it the next known badge
    // would show none.
    if (engine::Image* img = m_Image.get()) img->entity().SetActive(true);
    SetPicture(m_Image, BadgeSprite(row->ImageIndex));
    SetText(m_LevelText, "LV." + std::to_string(badge->level));
    SetText(m_nameText, row->name);
    SetText(m_Tips1, row->tips);
    SetText(m_TypeText, BadgeTypeText(static_cast<int>(badge->type)));
    const Game::TowerBadgeData* secondary = gm->GetTowerBadgeData(badge->subId);
    // Written even when there is no second effect, so the tip of the badge shown before does not
    // stay.
    SetText(m_Tips2, secondary ? secondary->tips : std::string());
}

void TowermiddleUI::OnBtn_replace() {
    // Mode 0 asks for the replace view. The hub hides this panel and passes on the slot remembered
    // by UpdataUi.
    if (newTowerUI* hub = m_newTowerUI.get()) hub->OpenTowerBadgeUp(m_TowerLevelType, m_levelIndex, 0);
}

void TowermiddleUI::OnBtn_Strengthen() {
    // The same path as replacing, but mode 1 asks for the strengthen view of the badge already in
    // the slot.
    if (newTowerUI* hub = m_newTowerUI.get()) hub->OpenTowerBadgeUp(m_TowerLevelType, m_levelIndex, 1);
}

void TowermiddleUI::Close() {
    entity().SetActive(false);
}

}  // namespace TowerDefense::UI
