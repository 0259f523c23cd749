/*
 * Supplies the views inside the reward popup and the announcement of an unlocked tower.
 * DescribeReward turns a record of the profile's RewardDataList into a RewardView, from which both
 * the single card and the list lines are drawn. Taps on the card walk through the records and then
 * hand over to the list, which can add one extra roll and refill itself. Closing the list leads to
 * the announcement or straight to CarryOnWithTheLevel, and m_isbox travels along so that a box
 * reward does not resume a level.
 */
#include "ui/meta/RewardViews.h"

#include <algorithm>
#include <charconv>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "platform/ui/sprite.h"
#include "ui/level/GameUI.h"
#include "ui/meta/Example.h"
#include "ui/meta/RewardUI.h"

namespace TowerDefense::UI {

// Broadcasts completion on the level's first wave, which lets the level go on after its reward;
// without a level, a wave manager or a wave it does nothing.
void CarryOnWithTheLevel() {
    using TowerDefense::Level::LevelManager;
    if (!LevelManager::instanceExists() || !LevelManager::instance->waveManager) return;
    auto& waves = LevelManager::instance->waveManager->waves;
    if (!waves.empty() && waves[0]) waves[0]->publicSafelyBroadcastWaveCompletedEvent();
}

// ------------------------------------------------------------------ RewardView

float RewardView::fraction() const {
    // A need of zero or less counts as full and avoids the division. 2 of 3 gives about 0.67, and
    // 5 of 3 is clamped to 1.
    if (need <= 0) return 1.0f;
    return std::clamp(static_cast<float>(have) / static_cast<float>(need), 0.0f, 1.0f);
}

namespace {

// The whole text must be a positive int: "12" passes, while "12a", "0", an empty text and an
// overflowing number fail. id may be written even on failure ("12a" leaves 12), so use it only
// after true.
bool ReadBadgeId(const std::string& text, int& id) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, id);
    return ec == std::errc() && ptr == end && id > 0;
}

void SetText(const engine::Ref<engine::Label>& label, const std::string& text) {
    if (engine::Label* l = label.get()) l->text = text;
}

void SetShown(const engine::Ref<engine::Entity>& entity, bool shown) {
    if (engine::Entity* e = entity.get()) e->SetActive(shown);
}

void SetPicture(const engine::Ref<engine::Image>& image, const std::string& sprite) {
    if (engine::Image* i = image.get()) i->SetSprite(sprite);
}

}  // namespace

namespace Pictures {

// The build flow names the shared pictures; without one (a test, a screen on its own) the
// names it starts with hold.
std::string Materials() {
    const GameUI* ui = GameUI::instance.get();
    return ui ? ui->UrbanMaterialsSprite : "material";
}
std::string City() {
    const GameUI* ui = GameUI::instance.get();
    return ui ? ui->CitySprite : "city";
}
std::string Post() {
    const GameUI* ui = GameUI::instance.get();
    return ui ? ui->postSprite : "post";
}
// A table row may name a picture the content lacks: the plain badge shows instead.
std::string Badge(int imageIndex) {
    const GameUI* ui = GameUI::instance.get();
    std::string name = ui ? ui->BadgeSprite(imageIndex) : std::string();
    return name.empty() ? std::string(kBadge) : name;
}
std::string Portrait(const TowerScienceData& science) {
    if (science.HeadSprite.empty() || !engine::Sprites::Has(science.HeadSprite)) return kTower;
    return science.HeadSprite;
}

}  // namespace Pictures

// The order of the tests decides: the three fixed names first, then type 1 as a badge, and what is
// left is looked up as a tower by name. A name the tower library lacks keeps the record's own name
// and the general tower picture.
RewardView DescribeReward(GameManager& gm, const Game::RewardData& r) {
    RewardView v;
    v.num = r.num;
    v.name = r.name;
    if (r.name == "UrbanMaterials") {
        v.sprite = Pictures::Materials();
        v.name = "城建物资";
        return v;
    }
    if (r.name == "City") {
        v.sprite = Pictures::City();
        v.name = "声望徽章";
        v.hasProgress = true;
        v.level = gm.GetLevelCity();
        v.have = gm.GetPrestigeBadge();
        // This 3 feeds only the bar. Whether the city can level is asked of IsAddLevelCity, so
        // changing the number here does not change that answer; the post branch below works the
        // same way.
        v.need = 3;
        v.canLevel = gm.IsAddLevelCity();
        return v;
    }
    if (r.name == "post") {
        v.sprite = Pictures::Post();
        v.name = "岗位碎片";
        v.hasProgress = true;
        v.level = gm.GetJobLevel();
        v.have = gm.GetJobFragments();
        v.need = 3;
        v.canLevel = gm.IsAddJobLevel();
        return v;
    }
    if (r.type == 1) {
        v.sprite = Pictures::kBadge;
        int id = 0;
        // A name that is no id, or an id without a table row, keeps the plain badge and the
        // record's own name.
        if (ReadBadgeId(r.name, id))
            if (const Game::TowerBadgeData* row = gm.GetTowerBadgeData(id)) {
                v.sprite = Pictures::Badge(row->ImageIndex);
                v.name = row->name;
            }
        return v;
    }
    v.sprite = Pictures::kTower;
    if (const TowerScienceData* science = gm.GetTowerScienceData(r.name)) {
        v.isTower = true;
        v.hasProgress = true;
        v.sprite = Pictures::Portrait(*science);
        if (!science->name.empty()) v.name = science->name;
        v.level = science->StarLevel;
        int cost = 0;
        // Fills need and cost. Both must be met to level: 12 of 10 fragments with 400 materials
        // against a cost of 500 still gives canLevel false.
        gm.GetTowerFragmentToName(v.need, cost, r.name);
        v.have = gm.GetTowerFragments(r.name);
        v.canLevel = v.have >= v.need && gm.GetUrbanMaterials() >= cost;
    }
    return v;
}

// ------------------------------------------------------------------ piecesTowerUi

void piecesTowerUi::UpdataUi(const Game::RewardData& record) {
    // Refill may fill a line again, so the tower parts are cleared before the early returns below
    // can skip them.
    SetShown(mProgressBg, false);
    SetShown(mIsLevel, false);
    SetText(mLevel, "");
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    const RewardView v = DescribeReward(*gm, record);
    SetPicture(m_Image, v.sprite);
    SetText(m_num, "X" + std::to_string(v.num));
    SetText(m_piecesName, v.name);
    // The list shows how far the fragments bring their tower; the currencies read as amounts.
    if (!v.isTower) return;
    SetText(mLevel, "★" + std::to_string(v.level));
    SetShown(mIsLevel, v.canLevel);
    SetShown(mProgressBg, true);
    if (ProgressRow* bar = mProgress.get()) bar->Set(v.have, v.need);
}

// ------------------------------------------------------------------ singleRewardUi

void singleRewardUi::OnBeforeFirstTick() {
    // Init and a first tap may come before this tick; a card that has already revealed something
    // must not be blanked.
    if (m_n == 0) {
        SetShown(m_bg, false);
        if (engine::Image* i = m_Image.get()) i->entity().SetActive(false);
    }
}

void singleRewardUi::Init(TowerDefense::UI::RewardUI* popup) {
    RewardUI = engine::Ref<TowerDefense::UI::RewardUI>(popup);
    // m_n is both the number of rewards revealed and the index of the next record.
    m_n = 0;
    // A closed box until the first tap.
    SetShown(m_Closed, true);
    SetShown(m_bg, false);
    if (engine::Image* i = m_Image.get()) i->entity().SetActive(false);
    SetShown(mProgress_bg, false);
    SetShown(mIsLevel, false);
    SetText(m_name, "");
    SetText(m_num, "");
    SetText(mLevel, "");
    ShowHint();
}

// With three records, taps one to three reveal them and the fourth opens the full list. An empty
// grant goes to the list on the first tap.
void singleRewardUi::OnBtn() {
    const GameManager* gm = GameManager::instance.get();
    const int count = gm ? static_cast<int>(gm->RewardDataList.size()) : 0;
    if (m_n < count) {
        UpdateUi();
        Pop();
        return;
    }
    SetUi();
}

void singleRewardUi::SetUi() {
    if (TowerDefense::UI::RewardUI* popup = RewardUI.get()) popup->InitUi();
}

void singleRewardUi::UpdateUi() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || m_n < 0 || m_n >= static_cast<int>(gm->RewardDataList.size())) return;
    SetShown(m_Closed, false);
    SetShown(m_bg, true);
    if (engine::Image* i = m_Image.get()) i->entity().SetActive(true);
    SetShown(mProgress_bg, false);
    const Game::RewardData record = gm->RewardDataList[static_cast<size_t>(m_n)];
    // Counted before ShowHint runs below, so the first of three rewards reads 1/3.
    ++m_n;
    const RewardView v = DescribeReward(*gm, record);
    SetPicture(m_Image, v.sprite);
    SetText(m_name, v.name);
    SetText(m_num, "*" + std::to_string(v.num));
    // A reward without a level to reach hides the bar, so no line shows the one before it.
    SetShown(mProgress_bg, v.hasProgress);
    SetShown(mIsLevel, v.hasProgress && v.canLevel);
    SetText(mLevel, v.hasProgress ? (v.isTower ? "★" : "LV.") + std::to_string(v.level) : "");
    if (ProgressRow* bar = mProgress.get(); bar && v.hasProgress) bar->Set(v.have, v.need);
    ShowHint();
}

void singleRewardUi::ShowHint() {
    engine::Label* hint = m_Hint.get();
    if (!hint) return;
    const GameManager* gm = GameManager::instance.get();
    const int count = gm ? static_cast<int>(gm->RewardDataList.size()) : 0;
    if (m_n == 0)
        hint->text = "点击开启";
    else if (m_n < count)
        hint->text = "点击继续（" + std::to_string(m_n) + "/" + std::to_string(count) + "）";
    else
        hint->text = "点击查看全部";
}

// Each reveal pops the card in on real time (the shop holds the game paused meanwhile).
void singleRewardUi::Pop() {
    engine::UiRect* card = m_Card.get();
    if (!card) return;
    // A quick tap can land while the last pop still runs; its tweens must end before the scale is
    // set back, or old and new would both drive it.
    engine::Tweens::system().KillTweensOf(&card->transform(), true);
    card->transform().SetLocalScale(glm::vec3(0.7f, 0.7f, 1));
    engine::Tweens::Scale(card->transform(), glm::vec3(1), 0.2f, engine::Ease::BackOut)
        .SetUnscaled();
}

// ------------------------------------------------------------------ allRewardUi

void allRewardUi::InitpiecesTowerUiList(TowerDefense::UI::RewardUI* popup, bool isbox) {
    SetShown(m_SubBtn, true);
    SetText(m_RollNote, "");
    RewardUI = engine::Ref<TowerDefense::UI::RewardUI>(popup);
    m_isbox = isbox;
    Refill();
}

void allRewardUi::Refill() {
    ItemList* list = mpiecesTowerUiList.get();
    const GameManager* gm = GameManager::instance.get();
    if (!list || !gm) return;
    const auto& records = gm->RewardDataList;
    // The loop below runs to the list's own count, so this resize is what keeps records[i] in
    // range.
    list->Resize(static_cast<int>(records.size()));
    for (int i = 0; i < list->count(); ++i)
        if (engine::Entity* e = list->Get(i))
            if (auto* line = e->GetComponent<piecesTowerUi>())
                line->UpdataUi(records[static_cast<size_t>(i)]);
}

std::string allRewardUi::ExtraRollGrant() const {
    const GameManager* gm = GameManager::instance.get();
    const int table = gm ? gm->RandomRewardDataDictionaryId : 0;
    // Table 7 gives "WatchTVWarn:7:1" for a box and "WatchTVWarn:7:0" for a level; without a
    // profile the table is 0.
    return "WatchTVWarn:" + std::to_string(table) + ":" + (m_isbox ? "1" : "0");
}

// The roll is granted through the video journal (exactly once, even across a kill); the list
// is refreshed after it.
void allRewardUi::OnBtnSub() {
    const GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // Taken before the roll so that WatchTVWarn can report the difference: 3 before and 5 after
    // reads as 2 won.
    m_CountBeforeRoll = static_cast<int>(gm->RewardDataList.size());
    // The view may be gone when the callback runs, so it holds a checked reference instead of
    // this.
    engine::Ref<allRewardUi> self(this);
    Example::GatedReward(ExtraRollGrant(), [self] {
        if (allRewardUi* view = self.get()) view->WatchTVWarn();
    });
}

void allRewardUi::WatchTVWarn() {
    Refill();
    SetShown(m_SubBtn, false);  // one extra roll per popup
    // The roll may win nothing; the player is told rather than left to compare the lists.
    const GameManager* gm = GameManager::instance.get();
    const int added = gm ? static_cast<int>(gm->RewardDataList.size()) - m_CountBeforeRoll : 0;
    SetText(m_RollNote, added > 0 ? "再抽一次获得" + std::to_string(added) + "项奖励"
                                  : "这次没有抽到奖励");
}

// For a level reward one path resumes the level: the announcement's own OnBtn if it opened,
// otherwise the last line here. Calling both would broadcast the wave's completion twice.
void allRewardUi::OnBtn() {
    TowerDefense::UI::RewardUI* popup = RewardUI.get();
    if (popup && !popup->isOpen()) return;  // closed already
    const bool fromBox = m_isbox;
    if (popup) popup->Close();
    const GameManager* gm = GameManager::instance.get();
    // Passed on whole as one tower name, whatever the field is called; empty means nothing to
    // announce.
    const std::string unlocked = gm ? gm->UnlockTowerList : std::string();
    if (!unlocked.empty()) {
        if (unlockedUI* announce = m_unlockedUI.get()) {
            announce->entity().SetActive(true);
            if (announce->OpenUi(unlocked, fromBox)) return;
            // The tower was not found, so the announcement is hidden again and control falls
            // through; otherwise the level would wait on an empty dialog.
            announce->entity().SetActive(false);
        }
    }
    // Without an announcement to close, the level goes on from here.
    if (!fromBox) CarryOnWithTheLevel();
}

// ------------------------------------------------------------------ unlockedUI

void unlockedUIItem::OnBeforeFirstTick() {
    if (mName) return;
    if (engine::Entity* e = entity().FindChild("tower/name/Text"))
        mName = engine::Ref<engine::Label>(e->GetComponent<engine::Label>());
}

void unlockedUIItem::OpenUi(const std::string& name) {
    // The item can be opened before its first tick, so the label is looked up on demand.
    if (!mName) OnBeforeFirstTick();
    SetText(mName, name);
}

bool unlockedUI::OpenUi(const std::string& TowerName, bool isbox) {
    m_isbox = isbox;
    GameManager* gm = GameManager::instance.get();
    const TowerScienceData* science = gm ? gm->GetTowerScienceData(TowerName) : nullptr;
    if (!science) {
        engine::Log::Warning("[GAME] The unlocked tower \"" + TowerName + "\" is not in the library");
        return false;
    }
    SetPicture(m_Image, Pictures::Portrait(*science));
    for (size_t i = 0; i < unlockedUIItemList.size(); ++i) {
        unlockedUIItem* item = unlockedUIItemList[i].get();
        if (!item) continue;
        // An item's place in the list stands for the tower's TypeLevel: 1 shows the second item
        // and hides the others, and a value outside the list hides them all.
        const bool mine = static_cast<int>(i) == science->TypeLevel;
        item->entity().SetActive(mine);
        if (mine) item->OpenUi(science->name.empty() ? TowerName : science->name);
    }
    // A level's announcement must close itself too, or headless play would stop here after the
    // popup had closed.
    if (RewardUI::closeByItself && !isbox && engine::Engine::exists())
        engine::Engine::instance().Invoke(this, "OnBtn", &unlockedUI::OnBtn,
                                          RewardUI::kSelfCloseSeconds);
    return true;
}

void unlockedUI::OnBtn() {
    if (!entity().activeSelf()) return;  // closed already (a tap before the self-close)
    entity().SetActive(false);
    if (!m_isbox) CarryOnWithTheLevel();
}

}  // namespace TowerDefense::UI
