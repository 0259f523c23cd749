/*
 * Draws the badge slots of a tower type and the panel that equips, removes or strengthens the
 * badge in one slot. A slot click goes through the hub with its tower type and slot index. The
 * panel's UpdataUi stores the slot and mode, copies the slot's badge, then has Screen filter the
 * unplaced badges and UpdataItemList fill the entries. Entry clicks come back to Selection by list
 * position. Equip, unload and strengthen requests go to the GameManager, and its badge events
 * bring the panel back to UpdataUi, which rebuilds everything from the profile.
 */
#include "ui/meta/BadgeScreens.h"

#include <algorithm>

#include "foundations/Saturating.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "ui/meta/TowerScreens.h"

namespace TowerDefense::UI {

using namespace TowerScreen;

namespace {

// Null when no manager exists; callers then show empty content or do nothing.
GameManager* Profile() {
    return GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ TowerBadgeLevelItemUi

bool TowerBadgeLevelItemUi::IsOpen(int levelIndex, int totalStarLevel) {
    if (levelIndex < 0 || levelIndex > 3) return false;
    // Slots open at 10, 20, 30 and 40 stars: a total of 25 opens slots 0 and 1, while slot 2 waits
    // for 30.
    return totalStarLevel >= (levelIndex + 1) * 10;
}

void TowerBadgeLevelItemUi::OnCreate() {
    if (!m_Button) m_Button = engine::Ref<engine::Button>(GetComponent<engine::Button>());
}

void TowerBadgeLevelItemUi::UpdataUi(int level, const TowerBadgeLattice* lattice, newTowerUI* hub) {
    m_newTowerUI = engine::Ref<newTowerUI>(hub);
    m_Open = IsOpen(levelIndex, level);
    Show(m_islock, !m_Open);
    if (engine::Button* b = m_Button.get()) b->interactable = m_Open;
    SetText(m_Text, m_Open ? "已解锁" : "");
    // Hidden up front, so each early return below leaves no picture from an earlier badge.
    if (engine::Image* img = m_Image.get()) img->entity().SetActive(false);
    GameManager* gm = Profile();
    if (!gm || !lattice) return;
    // A slot naming a badge that is gone (skipped at load) shows as empty.
    const TowerBadge* badge = gm->BadgeInSlot(lattice->TowerLevelType, lattice->levelIndex);
    if (!badge) return;
    SetText(m_Text, "LV." + std::to_string(badge->level));
    const Game::TowerBadgeData* row = gm->GetTowerBadgeData(badge->id);
    if (!row) return;
    const std::string sprite = BadgeSprite(row->ImageIndex);
    if (engine::Image* img = m_Image.get(); img && !sprite.empty()) {
        img->SetSprite(sprite);
        img->entity().SetActive(true);
    }
}

void TowerBadgeLevelItemUi::OnBtn() {
    engine::Log::Info("徽章");
    if (!m_Open) return;
    if (newTowerUI* hub = m_newTowerUI.get()) hub->OpenTowermiddleUI(TowerLevelType, levelIndex);
}

// ------------------------------------------------------------------ medal_UIItem

void medal_UIItem::UpdateUi(const TowerBadge& badge, int index, TowerBadgeUpUi* panel) {
    m_TowerBadgeUpUi = engine::Ref<TowerBadgeUpUi>(panel);
    // The position in the panel's filtered list, not the badge's own index; it holds until the
    // list is next rebuilt.
    m_index = index;
    GameManager* gm = Profile();
    const Game::TowerBadgeData* row = gm ? gm->GetTowerBadgeData(badge.id) : nullptr;
    if (!row) {
        SetText(m_LevelText, "");
        return;
    }
    SetPicture(m_Image, BadgeSprite(row->ImageIndex));
    SetText(m_LevelText, "Lv." + std::to_string(badge.level));
}

// Only the entry's look and flag. Which badges are picked is kept by the panel.
void medal_UIItem::Selection(bool isbSelect) {
    m_isSelect = isbSelect;
    Show(isSelect, isbSelect);
}

void medal_UIItem::OnBtn() {
    if (TowerBadgeUpUi* panel = m_TowerBadgeUpUi.get()) panel->Selection(m_index);
}

// ------------------------------------------------------------------ TowerBadgeUpUi

void TowerBadgeUpUi::OnActivate() {
    // Dropped before subscribing, so a repeated activation cannot make one event refresh the panel
    // twice.
    m_Subs.clear();
    if (GameManager* gm = Profile()) {
        m_Subs.push_back(gm->UpdataEquipmentBadge.Subscribe(this, &TowerBadgeUpUi::Refresh));
        m_Subs.push_back(gm->UpdataAddLevelBadge.Subscribe(this, &TowerBadgeUpUi::Refresh));
    }
}

void TowerBadgeUpUi::OnDeactivate() {
    m_Subs.clear();
}

// Toggles the badge's details and the empty-slot marker as opposites. Absent widgets are skipped.
void TowerBadgeUpUi::ShowDetail(bool shown) {
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             m_Image.get(), m_LevelText.get(), m_nameText.get(), m_Tips1.get(), m_Tips2.get(),
             m_TypeText.get()})
        if (c) c->entity().SetActive(shown);
    Show(m_EmptySlot, !shown);
}

void TowerBadgeUpUi::Hint(const std::string& text) {
    SetText(m_Hint, text);
}

// False for an empty slot or without a profile, so callers need no check of their own.
bool TowerBadgeUpUi::SlotBadgeAtTop() const {
    GameManager* gm = Profile();
    return mHasSlotBadge && gm && gm->IsBadgeAtTopLevel(mTowerBadge);
}

// Mode 1 strengthens and mode 0 changes the badge. The slot badge, its table row and mHasSlotBadge
// must be set before ShowPreview and Screen run, because both depend on them.
void TowerBadgeUpUi::UpdataUi(int TowerLevelType, int levelIndex, int UiType) {
    m_TowerLevelType = TowerLevelType;
    m_levelIndex = levelIndex;
    m_UiType = UiType;
    Hint("");
    const bool strengthen = UiType == 1;
    SetText(m_Tips, strengthen ? "强化徽章" : "更换徽章");
    if (engine::Button* ok = m_ok.get()) ok->entity().SetActive(strengthen);
    if (engine::Button* b = m_Unload_Btn.get()) b->entity().SetActive(!strengthen);
    if (engine::Button* b = m_equipment.get()) b->entity().SetActive(!strengthen);
    if (ProgressRow* p = m_progress.get()) p->entity().SetActive(strengthen);
    if (engine::Label* l = m_progressText.get()) l->entity().SetActive(strengthen);

    GameManager* gm = Profile();
    const TowerBadge* badge = gm ? gm->BadgeInSlot(TowerLevelType, levelIndex) : nullptr;
    mHasSlotBadge = badge != nullptr;
    if (!badge) {
        // Reset because Selection previews this badge's experience without asking whether the slot
        // holds one.
        mTowerBadge = TowerBadge{};
        mTowerBadgeData = Game::TowerBadgeData{};
        if (engine::Button* b = m_Unload_Btn.get()) b->interactable = false;
        ShowDetail(false);
        ShowPreview(0);
    } else {
        if (engine::Button* b = m_Unload_Btn.get()) b->interactable = true;
        ShowDetail(true);
        // Kept as a copy, so the panel holds no pointer into the profile between refreshes.
        mTowerBadge = *badge;
        const Game::TowerBadgeData* row = gm->GetTowerBadgeData(badge->id);
        mTowerBadgeData = row ? *row : Game::TowerBadgeData{};
        if (row) {
            SetPicture(m_Image, BadgeSprite(row->ImageIndex));
            SetText(m_LevelText, "LV." + std::to_string(badge->level));
            SetText(m_nameText, row->name);
            SetText(m_Tips1, row->tips);
            ShowPreview(badge->Exp);
            SetText(m_TypeText, BadgeTypeText(static_cast<int>(badge->type)));
            // The second tip comes from the row named by subId, and stays blank when there is no
            // such row.
            const Game::TowerBadgeData* secondary = gm->GetTowerBadgeData(badge->subId);
            SetText(m_Tips2, secondary ? secondary->tips : std::string());
        } else {
            // A badge the table does not know: its level, and no texts to mislead.
            SetText(m_LevelText, "LV." + std::to_string(badge->level));
            SetText(m_nameText, "未知徽章");
            SetText(m_Tips1, "");
            SetText(m_Tips2, "");
            SetText(m_TypeText, "");
            ShowPreview(badge->Exp);
        }
    }
    // Reuses the last filter, so a refresh after an event keeps the player's chosen type.
    Screen(m_ScreenTpye);
}

// Filters by badge type, with -1 for all types. Rebuilding drops the selection and the badges
// picked as feed, since both refer to the old list.
void TowerBadgeUpUi::Screen(int screenTpye) {
    m_ScreenTpye = screenTpye;
    mScreenList.clear();
    mAddScreenList.clear();
    mSelectionIndex = -1;
    if (GameManager* gm = Profile()) {
        for (const auto& [key, badge] : gm->GetTowerBadgeList()) {
            if (badge.TowerLevelType != 100) continue;  // placed in some slot
            if (screenTpye != -1 && static_cast<int>(badge.type) != screenTpye) continue;
            // The list holds copies, so it does not follow later profile changes until it is
            // rebuilt.
            mScreenList.push_back(badge);
        }
    }
    UpdataItemList();
}

// Null when there is no list, no entity at that index, or no medal_UIItem on it.
medal_UIItem* TowerBadgeUpUi::Entry(int index) const {
    const ItemList* list = m_medal_UIItem.get();
    engine::Entity* e = list ? list->Get(index) : nullptr;
    return e ? e->GetComponent<medal_UIItem>() : nullptr;
}

void TowerBadgeUpUi::UpdataItemList() {
    ItemList* list = m_medal_UIItem.get();
    if (list) {
        list->Resize(static_cast<int>(mScreenList.size()));
        if (engine::UiRect* r = list->GetComponent<engine::UiRect>(); r && listColumns > 0) {
            // Rounds up to whole rows: 7 badges in 3 columns give (7 + 2) / 3 = 3 rows. An empty
            // list still keeps the height of one row.
            const int rows = (static_cast<int>(mScreenList.size()) + listColumns - 1) / listColumns;
            r->size.y = std::max(1, rows) * listRowHeight;
        }
    }
    for (int i = 0; i < static_cast<int>(mScreenList.size()); ++i) {
        if (medal_UIItem* item = Entry(i)) {
            item->entity().transform().SetLocalScale(glm::vec3(1.0f));
            item->UpdateUi(mScreenList[static_cast<size_t>(i)], i, this);
            item->Selection(false);
        }
    }
    Show(m_Empty, mScreenList.empty());
    // Change mode starts with the first badge selected. Strengthen mode starts with nothing
    // picked, so its confirm button is off until Selection allows it.
    if (m_UiType == 0) {
        Selection(0);
    } else {
        if (engine::Button* ok = m_ok.get()) ok->interactable = false;
        ShowPreview(mHasSlotBadge ? mTowerBadge.Exp : 0);
        if (SlotBadgeAtTop()) Hint("徽章已满级，无法继续强化");
    }
    if (engine::Button* b = m_equipment.get()) b->interactable = mSelectionIndex >= 0;
}

// Sums the slot badge's experience and the AddExp of each picked badge: 30 with picks of 20 and 50
// previews 100. The sum saturates instead of overflowing, and picks without a table row add
// nothing.
int TowerBadgeUpUi::PreviewExp() const {
    int e = mHasSlotBadge ? mTowerBadge.Exp : 0;
    GameManager* gm = Profile();
    if (!gm) return e;
    for (const TowerBadge& b : mAddScreenList)
        if (const Game::TowerBadgeData* row = gm->GetTowerBadgeData(b.id))
            e = Core::Utilities::SaturatingAdd(e, row->AddExp);
    return e;
}

void TowerBadgeUpUi::ShowPreview(int exp) {
    // Zero for an empty slot, and for a badge without a table row.
    const int need = mHasSlotBadge ? mTowerBadgeData.Exp : 0;
    // A row that needs no experience (a top-level badge) reads as a full bar.
    SetBar(m_progress.get(), exp, need);
    SetText(m_progressText, Ratio(exp, need));
}

// In change mode exactly one badge is selected, with the index clamped into the list, or -1 if the
// list is empty. In strengthen mode each click adds the badge to the feed or takes it out again.
void TowerBadgeUpUi::Selection(int index) {
    const int n = static_cast<int>(mScreenList.size());
    if (m_UiType == 0) {
        mSelectionIndex = n == 0 ? -1 : std::clamp(index, 0, n - 1);
        for (int i = 0; i < n; ++i)
            if (medal_UIItem* item = Entry(i)) item->Selection(i == mSelectionIndex);
        if (engine::Button* b = m_equipment.get()) b->interactable = mSelectionIndex >= 0;
        return;
    }
    // Ignored rather than clamped, because clamping would toggle a badge that was not clicked.
    if (index < 0 || index >= n) return;
    medal_UIItem* item = Entry(index);
    const TowerBadge& badge = mScreenList[static_cast<size_t>(index)];
    // Matched by the badge's own index; its id only names the table row, which several badges may
    // share.
    auto picked = std::find_if(mAddScreenList.begin(), mAddScreenList.end(),
                               [&](const TowerBadge& b) { return b.index == badge.index; });
    if (picked != mAddScreenList.end()) {
        mAddScreenList.erase(picked);
        if (item) item->Selection(false);
    } else {
        mAddScreenList.push_back(badge);
        if (item) item->Selection(true);
    }
    const bool atTop = SlotBadgeAtTop();
    // Confirming needs some feed, a badge in the slot, and room left to level it.
    if (engine::Button* ok = m_ok.get())
        ok->interactable = !mAddScreenList.empty() && mHasSlotBadge && !atTop;
    ShowPreview(mAddScreenList.empty() ? mTowerBadge.Exp : PreviewExp());
}

void TowerBadgeUpUi::equipment() {
    GameManager* gm = Profile();
    if (!gm || mSelectionIndex < 0 || mSelectionIndex >= static_cast<int>(mScreenList.size()))
        return;
    const TowerBadge& picked = mScreenList[static_cast<size_t>(mSelectionIndex)];
    // Copied out before the call: an equip event refreshes the panel and rebuilds mScreenList,
    // which would leave the reference picked dangling.
    const int pickedIndex = picked.index;
    gm->EquipmentBadge(m_TowerLevelType, m_levelIndex, pickedIndex);
    // The slot is read back to learn the outcome. The hint must come after the call, since a
    // refresh clears it.
    const TowerBadgeLattice* slot = gm->GetTowerBadgeLattice(m_TowerLevelType, m_levelIndex);
    // Refused (a second attack or skill badge on this tower type): no event came, the list
    // stays; the player is told why.
    if (!slot || slot->TowerBadgeIndex != pickedIndex)
        Hint("每种塔只能装备一枚同类型的攻击或技能徽章");
}

// Touches nothing in the panel itself; the display follows with the next refresh.
void TowerBadgeUpUi::Unload() {
    if (GameManager* gm = Profile()) gm->UnsealBadge(m_TowerLevelType, m_levelIndex);
}

void TowerBadgeUpUi::AddLevel() {
    GameManager* gm = Profile();
    if (!gm || mAddScreenList.empty()) return;
    if (SlotBadgeAtTop()) {
        Hint("徽章已满级，无法继续强化");
        return;
    }
    // A copy, because a level event during the call refreshes the panel, and Screen then clears
    // mAddScreenList.
    const std::vector<TowerBadge> feed = mAddScreenList;
    gm->TowerBadgeAddLevel(m_TowerLevelType, m_levelIndex, feed);
}

// Deactivating also ends the event subscriptions through OnDeactivate, so a closed panel is not
// rebuilt by badge changes.
void TowerBadgeUpUi::Close() {
    entity().SetActive(false);
}

}  // namespace TowerDefense::UI
