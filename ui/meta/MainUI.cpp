/*
 * Drives the main screen around a running level: gold and city labels, boost countdowns, dialogs,
 * flying coins and the path of level markers. Events of GameManager and LevelManager reach it
 * through subscriptions taken on the first tick, dropped on deactivation and taken again on
 * activation. The path depends on the order of m_MainUiItemList: index 2 is the current level, 0
 * and 1 the ones before, 3 and 4 the ones after, and 5 a hidden spare. After each slide the list
 * is turned by one to keep that order. Rewards behind a video go through Example::GatedReward.
 */
#include "ui/meta/MainUI.h"

#include <cstdio>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "progression/GameManager.h"
#include "ui/level/GameUI.h"
#include "ui/meta/Example.h"
#include "ui/meta/RewardUI.h"

namespace TowerDefense::UI {

using Level::LevelManager;
using Level::LevelWaveData;

namespace {

void ScaleTo(engine::Entity* e, float s, float seconds) {
    if (!e) return;
    engine::Tweens::Scale(e->transform(), glm::vec3(s, s, 1), seconds);
}

void SetScale(engine::Entity* e, float s) {
    if (e) e->transform().SetLocalScale(glm::vec3(s, s, 1));
}

engine::UiRect* RectOf(engine::Component* c) {
    return c ? c->GetComponent<engine::UiRect>() : nullptr;
}

// The target is counted from the position at the time of the call, so a slide started during
// another one would end off the 100-unit grid of the path.
void MoveBy(engine::Component* c, float dx, float seconds) {
    if (auto* r = RectOf(c))
        engine::Tweens::MoveWidget(*r, r->position + glm::vec2(dx, 0), seconds);
}

// Also puts y back to 0, the line on which the path's items stand.
void PlaceAt(engine::Component* c, float x) {
    if (auto* r = RectOf(c)) r->position = glm::vec2(x, 0);
}

}  // namespace

// --- MainUiItem ---

void MainUiItem::UpdateUi(const LevelWaveData& data, int index) {
    if (auto* use = m_Use.get()) {
        // The highlight is active on every item and hidden by scale 0 alone, so that
        // playerLevelList can grow or shrink it with a tween.
        use->SetActive(true);
        SetScale(use, index == 2 ? 1.0f : 0.0f);
    }
    // The label is one above the id: id 4 reads "5".
    if (auto* label = m_Level.get()) label->text = std::to_string(data.id + 1);
    // The mark needs exactly 1 here, while the warnings set elsewhere accept any value above 0.
    if (auto* boss = m_boss.get()) boss->SetActive(data.isFixedReward == 1);
    IsBoss(false);
}

void MainUiItem::IsBoss(bool isBoss) {
    if (auto* tips = m_bossTips.get()) tips->SetActive(isBoss);
}

void MainUiItem::Boss() {
    IsBoss(false);
    // Set before the wave is told, so that the flag is already up if that call leads straight to
    // UpdataLevelCompletion, which then leaves out the win banner.
    if (MainUI* main = MainUI::Find()) main->isBossBtn = true;
    if (LevelManager::instanceExists() && LevelManager::instance->waveManager) {
        auto& waves = LevelManager::instance->waveManager->waves;
        if (!waves.empty() && waves[0]) waves[0]->BossNextBroadcastWaveCompletedEvent();
    }
}

// --- OffLineRewarUi ---

void OffLineRewarUi::InitUi(int AddGold) {
    // Pauses the game for as long as the dialog is open; CloseUi is the matching Unpause, so the
    // dialog should be closed through it and not just hidden.
    if (GameUI::instanceExists()) GameUI::instance->PauseWithoutMenu();
    if (auto* gold = m_Gold.get()) gold->text = std::to_string(AddGold);
    // With nobody to tap (headless play) the plain income is taken a moment later, as a
    // player would; on real time, since the dialog holds the game paused (a headless run on a
    // profile coming back after a while waited here for ever).
    // (The tween belongs to the dialog: it goes, callback and all, if the dialog does.)
    if (RewardUI::closeByItself)
        engine::Tweens::Value(this, 0, 1, RewardUI::kSelfCloseSeconds, [](float) {})
            .SetUnscaled()
            .OnComplete([this] {
                // The player may have closed the dialog in the meantime; a second CloseUi would
                // then lift a pause that something else may hold.
                if (entity().activeSelf()) CloseUi();
            });
}

void OffLineRewarUi::CloseUi() {
    if (GameUI::instanceExists()) GameUI::instance->Unpause();
    entity().SetActive(false);
}

void OffLineRewarUi::Reward2B() {
    GameManager* gm = GameManager::instance.get();
    // Written as a negated "greater than", so that a value that is not a number is turned away
    // along with zero and negatives.
    if (!gm || !(gm->m_OffLineTimeaddGlod > 0)) return;
    // The amount is fixed at the tap and travels inside the grant text: 120.7 becomes
    // "OffLineReward2B:120". A later change of the profile's value does not alter the pending
    // reward.
    const int amount = static_cast<int>(gm->m_OffLineTimeaddGlod);
    // The video can outlast the dialog, so the callback holds a reference that it can test instead
    // of a bare pointer. The dialog closes only after the grant; if no video could start, it stays
    // open.
    engine::Ref<OffLineRewarUi> self(this);
    Example::GatedReward("OffLineReward2B:" + std::to_string(amount), [self] {
        if (OffLineRewarUi* dialog = self.get()) dialog->CloseUi();
    });
}

// --- Console ---

void Console::OnBeforeFirstTick() {
    // Until this is set OnActivate does not subscribe, so the first subscription is made here and
    // later ones on each return to active.
    m_Started = true;
    Subscribe();
    UpdateGoldCoinText();
    UpdataCityLevelText();
    UpdataPurchaseTowerCostText();
}

void Console::OnActivate() {
    if (m_Started) Subscribe();
}

void Console::OnDeactivate() {
    m_GoldSub.Reset();
    m_CitySub.Reset();
    m_LevelSub.Reset();
}

void Console::Subscribe() {
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        m_GoldSub = LevelManager::instance->currency->currencyChanged.Subscribe(
            this, &Console::UpdateGoldCoinText);
    if (GameManager* gm = GameManager::instance.get()) {
        m_CitySub = gm->UpdataCityLevel.Subscribe(this, &Console::UpdataCityLevel);
        m_LevelSub = gm->UpdataLevel.Subscribe(this, &Console::UpdataLevel);
    }
}

void Console::purchaseTower() {
    if (GameUI::instanceExists()) GameUI::instance->purchaseTower();
}

void Console::UpdateGoldCoinText() {
    if (auto* label = m_GoldCoinText.get())
        if (GameManager* gm = GameManager::instance.get())
            label->text = std::to_string(gm->m_GoldCoin);
}

void Console::UpdataCityLevelText() {
    if (auto* label = m_CityLevelText.get())
        if (GameManager* gm = GameManager::instance.get())
            label->text = "LV." + std::to_string(gm->m_CityLevel);
}

void Console::UpdataPurchaseTowerCostText() {
    if (auto* label = m_PurchaseTowerCost.get())
        if (GameManager* gm = GameManager::instance.get())
            label->text = std::to_string(4LL * gm->m_CityLevel);
}

// The tower price is worked out from the city level, so both labels change together.
void Console::UpdataCityLevel() {
    UpdataCityLevelText();
    UpdataPurchaseTowerCostText();
}

void Console::UpdataLevel() {
    UpdataPurchaseTowerCostText();
}

// --- MainUI ---

MainUI* MainUI::Find() {
    // Answers null while no engine exists, or when no entity of that name or no MainUI on it is
    // found; callers have to test the result.
    if (!engine::Engine::exists()) return nullptr;
    engine::Entity* e = engine::Engine::instance().Find(kEntityName);
    return e ? e->GetComponent<MainUI>() : nullptr;
}

// Cuts to whole seconds and splits them: 3725.5 gives h = 1, r = 125.5, m = 2 and s = 5, so
// "01:02:05". Negative values and values that are not a number read as zero. Two digits are only
// the minimum width, so 100 hours print as "100:00:00".
std::string MainUI::GetTime(float SpendTime) {
    if (!(SpendTime > 0)) SpendTime = 0;
    const long long t = static_cast<long long>(SpendTime);
    const long long h = t / 3600;
    const float r = SpendTime - 3600.0f * static_cast<float>(h);
    const long long m = static_cast<long long>(r) / 60;
    const long long s = static_cast<long long>(r - 60.0f * static_cast<float>(m));
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", h, m, s);
    return text;
}

void MainUI::OnBeforeFirstTick() {
    // One timer saves the boost times every 60 seconds, the other starts the countdown after one
    // second. Both are driven by game time in OnTick.
    if (!m_Timer)
        m_Timer = std::make_unique<Core::Utilities::Timer>(60.0f, [this] { SaveTime(); });
    if (!m_TimerText)
        m_TimerText = std::make_unique<Core::Utilities::Timer>(1.0f, [this] { UpdataTime(); });
    for (auto* label : {m_ProfitTimeText.get(), m_ActTimeText.get(), m_AutoTimeText.get()})
        if (label) label->text = GetTime(0);

    if (engine::Entity* counter = engine::Engine::instance().Find("new_myCoin"))
        m_GameUi = engine::Ref<engine::UiRect>(counter->GetComponent<engine::UiRect>());
    if (engine::Entity* coin = m_Coin_01.get()) {
        // The placed coin serves only as a pattern and stays hidden; the copies made from it are
        // what flies.
        coin->SetActive(false);
        engine::Transform* parent = coin->transform().parent();
        // The whole pool is built up front. SetCoin only picks an inactive copy and creates none,
        // so `Coin` is the most that can be in the air at once.
        for (int i = 0; i < Coin; ++i) {
            engine::Entity* copy = engine::Engine::instance().CreateEntity("Coin", parent);
            auto* rect = copy->AddComponent<engine::UiRect>();
            // The copies take over anchors, pivot and size, so a given position means the same
            // place for them as for the pattern.
            if (auto* from = coin->GetComponent<engine::UiRect>()) {
                rect->anchorMin = from->anchorMin;
                rect->anchorMax = from->anchorMax;
                rect->pivot = from->pivot;
                rect->size = from->size;
            }
            auto* image = copy->AddComponent<engine::Image>();
            if (auto* from = coin->GetComponent<engine::Image>()) {
                image->sprite = from->sprite;
                image->color = from->color;
            }
            // A flying coin must not catch the taps meant for buttons beneath it.
            image->raycastTarget = false;
            copy->transform().SetLocalScale(glm::vec3(1));
            copy->SetActive(false);
            m_Coin_01List.emplace_back(copy);
        }
    }
    m_Started = true;
    Subscribe();
    if (auto* roster = m_newTowerUI.get()) roster->SetActive(false);
    if (GameManager* gm = GameManager::instance.get()) {
        // Builds the path at rest for the saved level; from then on the win and lose events move
        // it.
        InitLevelUiListPlayer(false, gm->m_level);
        gm->SetgameMixer();
    }
}

void MainUI::OnActivate() {
    if (m_Started) Subscribe();
}

void MainUI::OnDeactivate() {
    m_Subs.clear();
}

void MainUI::Subscribe() {
    // Dropping the old subscriptions first keeps a repeated call from handling each event twice.
    m_Subs.clear();
    if (GameManager* gm = GameManager::instance.get()) {
        m_Subs.push_back(gm->UpdataLevelCompletion.Subscribe(this, &MainUI::UpdataLevelCompletion));
        m_Subs.push_back(
            gm->UpdataBossLevelCompletion.Subscribe(this, &MainUI::UpdataBossLevelCompletion));
        m_Subs.push_back(gm->UpdataLevelWin.Subscribe(this, &MainUI::LevelWin));
        m_Subs.push_back(gm->UpdataLevelBossWin.Subscribe(this, &MainUI::LevelBossWin));
        m_Subs.push_back(gm->UpdataLevelLose.Subscribe(this, &MainUI::LevelLose));
        m_Subs.push_back(gm->OpenOffLineReward.Subscribe(this, &MainUI::OpenOffLineReward));
    }
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        m_Subs.push_back(LevelManager::instance->currency->currencyNewChanged.Subscribe(
            this, &MainUI::OnCurrencyChanged));
}

void MainUI::OnTick() {
    const float dt = engine::Time::deltaTime();
    if (m_Timer) m_Timer->Tick(dt);
    // The countdown fires on every frame once its first second has passed, so that the boost
    // labels run down smoothly; it subtracts the frame's game time each call.
    if (m_TimerText) {
        // The timer's callback takes no argument, so the frame time is left in this member for
        // UpdataTime. It has to be set before Tick, which runs the callback.
        m_CountdownStep = dt;
        if (m_TimerText->Tick(dt)) m_TimerText->SetTime(0.0f);
    }
}

void MainUI::UpdataTime() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    const float dt = m_CountdownStep;
    // The boost ends one call after its time has run out. From 0.01 left and a step of 0.016 the
    // time drops to -0.006 and the label reads zero; the next call finds it negative and sets
    // Profit back to 1.
    if (gm->Profit == 2) {
        if (gm->ProfitTime >= 0) {
            gm->ProfitTime -= dt;
            if (auto* l = m_ProfitTimeText.get()) l->text = GetTime(gm->ProfitTime);
        } else {
            gm->Profit = 1;
            if (auto* l = m_ProfitTimeText.get()) l->text = GetTime(0);
        }
    }
    // These two have no state to switch back: once below zero the value rests there and the label
    // stays at zero.
    auto countDown = [dt](float& left, engine::Label* label) {
        if (left >= 0) {
            left -= dt;
            if (label) label->text = GetTime(left);
        } else if (label) {
            label->text = GetTime(0);
        }
    };
    countDown(gm->ActTime, m_ActTimeText.get());
    countDown(gm->AutoTime, m_AutoTimeText.get());
}

void MainUI::SaveTime() {
    // Restarted before the profile check, so a missing profile skips one save but does not stop
    // the later ones.
    if (m_Timer) m_Timer->Reset();
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    gm->SaveProfit();
    gm->SaveActTime();
    gm->SaveAutoTime();
    gm->SaveOffLineTime();
}

// --- boosts ---

void MainUI::ActivationProfit() {
    // The answer is not needed here: if no video is loaded Example shows its own notice, and the
    // label follows from UpdataTime. The same holds for the two boosts below.
    Example::GatedReward("ActivationProfit");
}
void MainUI::ActivationAct() {
    Example::GatedReward("ActivationActTime");
}
void MainUI::ActivationAutoTime() {
    Example::GatedReward("ActivationAutoTime");
}

// --- dialogs ---

void MainUI::OpenTowerUI() {
    GameManager* gm = GameManager::instance.get();
    if (auto* roster = m_newTowerUI.get()) {
        roster->SetActive(true);
    } else {
        OpenNoTOpenUi();
    }
    // Opening the roster finishes the step that LevelWin opened at the same level: at level 5 step
    // 6 ends and 7 begins, at level 10 step 9 ends and 10 begins. This runs even if the roster is
    // missing and the "not open" notice is shown instead.
    if (gm && gm->m_level == 5) OpenGuideList7();
    if (gm && gm->m_level == 10) OpenGuideList10();
}

void MainUI::OpenGuideList7() {
    if (GameManager* gm = GameManager::instance.get()) {
        gm->EndGuideList(6);
        gm->OpenGuideList(7);
    }
}

void MainUI::OpenGuideList10() {
    if (GameManager* gm = GameManager::instance.get()) {
        gm->EndGuideList(9);
        gm->OpenGuideList(10);
    }
}

void MainUI::OpenShop() {
    if (auto* shop = m_ShopUI.get())
        shop->SetActive(true);
    else
        OpenNoTOpenUi();
}

void MainUI::OpenSetMenuUi() {
    if (auto* menu = m_SetMenuUi.get())
        menu->SetActive(true);
    else
        OpenNoTOpenUi();
}

void MainUI::OpenNoTOpenUi() {
    if (auto* notice = m_NoTOpenUi.get()) notice->SetActive(true);
}

void MainUI::CloseNoTOpenUi() {
    if (auto* notice = m_NoTOpenUi.get()) notice->SetActive(false);
}

void MainUI::OpenOffLineReward(int AddGlod) {
    // Without a dialog the event is dropped and the game is not paused, since the pause is made in
    // InitUi.
    if (OffLineRewarUi* dialog = m_OffLineRewarUi.get()) {
        dialog->entity().SetActive(true);
        dialog->InitUi(AddGlod);
    }
}

// --- coins ---

void MainUI::OnCurrencyChanged(engine::Transform* source) {
    // A change of currency without a source has no place to fly from, so no coin is shown.
    if (source) SetCoin(source->position());
}

int MainUI::coinsInFlight() const {
    int n = 0;
    for (const auto& coin : m_Coin_01List)
        if (coin && coin->activeSelf()) ++n;
    return n;
}

void MainUI::SetCoin(const glm::vec3& position) {
    engine::Entity* coin = nullptr;
    for (const auto& c : m_Coin_01List) {
        if (c && !c->activeSelf()) {
            coin = c.get();
            break;
        }
    }
    // With every copy in flight this coin is left out. Only the picture is missing, as no gold is
    // counted here.
    if (!coin) return;
    coin->SetActive(true);
    auto* rect = coin->GetComponent<engine::UiRect>();
    if (!rect) return;
    // Starts 80 units above the point where the source appears on the screen.
    const glm::vec3 start = WorldPointToUILocalPoint(position) + glm::vec3(0, 80, 0);
    rect->position = glm::vec2(start);
    // One reference per callback: a callback that small lives inside its std::function, so a
    // kill's coin costs no heap allocation.
    engine::Ref<engine::UiRect> flyingRect(rect);
    // The coin flies to the origin of its anchors in 4 seconds, rises 100 units in another 0.4 and
    // is switched off, which returns it to the pool. It is therefore taken for 4.4 seconds in all.
    engine::Tweens::MoveWidget(*rect, glm::vec2(0), 4.0f, engine::Ease::BackIn)
        .OnComplete([flyingRect] {
            engine::UiRect* r = flyingRect.get();
            if (!r) return;
            engine::Ref<engine::Entity> flying(&r->entity());
            engine::Tweens::MoveWidget(*r, glm::vec2(0, 100), 0.4f).OnComplete([flying] {
                if (engine::Entity* e = flying.get()) e->SetActive(false);
            });
        });
}

// The coin copies sit beside the counter, so the counter's rectangle is their space.
glm::vec3 MainUI::WorldPointToUILocalPoint(const glm::vec3& point) const {
    engine::UiRect* counter = m_GameUi.get();
    engine::Camera* camera = engine::Camera::main();
    // Stays at zero when the counter or the camera is missing, so the coin then starts from the
    // origin instead of a random place.
    glm::vec2 local(0);
    if (counter && camera)
        engine::Engine::instance().Service<engine::UiSystem>().WorldToLocal(*camera, *counter,
                                                                           point, local);
    return glm::vec3(local, 0);
}

void MainUI::ClearCoin() {
    for (const auto& c : m_Coin_01List) {
        engine::Entity* coin = c.get();
        if (!coin) continue;
        if (auto* rect = coin->GetComponent<engine::UiRect>())
            engine::Tweens::system().KillTweensOf(rect);
        coin->SetActive(false);
    }
    if (auto* banner = m_AnimatorWIn.get()) banner->SetActive(false);
}

// --- level path ---

const LevelWaveData* MainUI::Row(int n) const {
    // Null when there is no level manager; callers also treat a null row as a level that does not
    // exist.
    return LevelManager::instanceExists() ? LevelManager::instance->GetLevelWaveData(n) : nullptr;
}

int MainUI::CurrentIndex() const {
    // The running level's index is preferred; the profile's saved level stands in when no wave
    // manager is there.
    if (LevelManager::instanceExists() && LevelManager::instance->waveManager)
        return LevelManager::instance->waveManager->m_CurrentIndex;
    return GameManager::instanceExists() ? GameManager::instance->m_level : 0;
}

void MainUI::HideBossTips() {
    for (const auto& item : m_MainUiItemList)
        if (item) item->IsBoss(false);
}

// Lays the path out without animation. For level 7, items 2 to 5 take rows 7 to 10 at x = 0, 100,
// 200 and 200, and items 1 and 0 take rows 6 and 5 at -100 and -200.
void MainUI::InitLevelUiListPlayer(bool, int level) {
    if (m_MainUiItemList.size() < 6) return;
    int n = level;
    for (int i = 2; i <= 5; ++i) {
        MainUiItem* item = m_MainUiItemList[i].get();
        if (!item) continue;
        PlaceAt(item, i == 5 ? 200.0f : (i - 2) * 100.0f);
        if (const LevelWaveData* row = Row(n)) {
            SetScale(&item->entity(), 1);
            item->entity().SetActive(true);
            item->UpdateUi(*row, i);
            ++n;
        }
    }
    // The spare waits at the place of item 4 with scale 0. This follows the loop because the loop
    // has just set it to 1.
    if (auto* last = m_MainUiItemList[5].get()) SetScale(&last->entity(), 0);
    n = level - 1;
    for (int i = 1; i >= 0; --i) {
        MainUiItem* item = m_MainUiItemList[i].get();
        if (!item) continue;
        PlaceAt(item, (i - 2) * 100.0f);
        item->entity().SetActive(true);
        // Near the first level there are no earlier ones. At level 0 both left items are scaled to
        // 0 but stay active, so that a later slide can bring them in.
        if (n < 0) {
            SetScale(&item->entity(), 0);
        } else {
            SetScale(&item->entity(), 1);
            if (const LevelWaveData* row = Row(n)) item->UpdateUi(*row, i);
            --n;
        }
    }
}

// Slides the path by one place in a second, to the left after a win and to the right after a loss.
// The list is turned only when the slide is over, so the indexes used here are those from before
// it. With any item missing nothing moves at all.
void MainUI::playerLevelList(bool isWin) {
    if (m_MainUiItemList.size() < 6) return;
    auto& items = m_MainUiItemList;
    for (const auto& item : items)
        if (!item) return;
    if (isWin) {
        engine::Ref<MainUI> self(this);
        engine::Entity& first = items[0]->entity();
        engine::Tweens::Scale(first.transform(), glm::vec3(0, 0, 1), 1.0f).OnComplete([self] {
            MainUI* main = self.get();
            if (!main) return;
            auto& list = main->m_MainUiItemList;
            engine::Ref<MainUiItem> front = list.front();
            // The front item has shrunk to nothing by now, so it can jump unseen to the right end
            // and become the new spare.
            PlaceAt(front.get(), 200.0f);
            list.erase(list.begin());
            list.push_back(front);
            GameManager* gm = GameManager::instance.get();
            // Read after the turn, when index 3 is the level that follows the current one.
            const LevelWaveData* next = main->Row(main->CurrentIndex() + 1);
            if (next && next->isFixedReward > 0 && gm && gm->IsNextBoss && list[3])
                list[3]->IsBoss(true);
        });
        // Items 1 to 4 move one place left while the spare grows in at 200, the place item 4 is
        // leaving. The highlight passes from item 2 to item 3, which becomes index 2 after the
        // turn.
        for (int i = 1; i <= 4; ++i) MoveBy(items[i].get(), -100.0f, 1.0f);
        ScaleTo(&items[5]->entity(), 1.0f, 1.0f);
        ScaleTo(items[3]->m_Use.get(), 1.0f, 1.0f);
        ScaleTo(items[2]->m_Use.get(), 0.0f, 1.0f);
        return;
    }
    // After a loss the spare comes in from the left: it is moved to -200 while still at scale 0
    // and ends as the new front item.
    PlaceAt(items[5].get(), -200.0f);
    const LevelWaveData* nextRow = Row(CurrentIndex() + 1);
    const int fixed = nextRow ? nextRow->isFixedReward : 0;
    HideBossTips();
    if (fixed > 0) {
        // Item 2 carries the warning because the turn makes it index 3, the level after the
        // current one. The old warnings are cleared first, so only one shows.
        items[2]->IsBoss(true);
        if (GameManager* gm = GameManager::instance.get()) gm->IsNextBoss = true;
    }
    engine::Ref<MainUI> self(this);
    auto rebuild = [self] {
        MainUI* main = self.get();
        if (!main) return;
        auto& list = main->m_MainUiItemList;
        // The last item goes to the front, so the old item 1 becomes index 2 and the shrunken item
        // 4 becomes the spare at 200.
        engine::Ref<MainUiItem> back = list.back();
        list.pop_back();
        list.insert(list.begin(), back);
    };
    // The spare is about to become index 0, two levels before the current one. Without such a row
    // it stays hidden but still takes its place in the turn.
    if (const LevelWaveData* row = Row(CurrentIndex() - 2)) {
        items[5]->UpdateUi(*row, 5);
        ScaleTo(&items[5]->entity(), 1.0f, 1.0f);
    } else {
        ScaleTo(&items[5]->entity(), 0.0f, 1.0f);
    }
    // The rebuild waits for the slide, as the tween's completion would.
    engine::Tweens::Value(this, 0, 1, 1.0f, [](float) {}).OnComplete(rebuild);
    for (int i = 0; i <= 3; ++i) {
        MoveBy(items[i].get(), 100.0f, 1.0f);
        // Items that were hidden for want of an earlier level grow back as they move in.
        if (items[i]->entity().transform().localScale().x <= 0)
            ScaleTo(&items[i]->entity(), 1.0f, 1.0f);
    }
    ScaleTo(&items[4]->entity(), 0.0f, 1.0f);
    ScaleTo(items[1]->m_Use.get(), 1.0f, 1.0f);
    ScaleTo(items[2]->m_Use.get(), 0.0f, 1.0f);
}

// --- level events ---

void MainUI::LevelWin() {
    playerLevelList(true);
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    bool opened = false;
    // The game pauses only if the guide reports that it really opened a step. OpenTowerUI later
    // ends these steps, 6 and 9, and opens the next ones.
    if (gm->m_level == 5) opened = gm->OpenGuideList(6);
    if (gm->m_level == 10) opened = gm->OpenGuideList(9);
    if (opened && GameUI::instanceExists()) GameUI::instance->PauseWithoutMenu();
}

void MainUI::LevelLose() {
    playerLevelList(false);
}

void MainUI::UpdataLevelCompletion() {
    // Refills the spare before it slides into view: after a win it ends at index 4, two levels
    // past the current one. With no such row it keeps its old contents.
    if (m_MainUiItemList.size() >= 6 && m_MainUiItemList[5])
        if (const LevelWaveData* row = Row(CurrentIndex() + 2))
            m_MainUiItemList[5]->UpdateUi(*row, 5);
    if (!isBossBtn) {
        if (auto* banner = m_AnimatorWIn.get()) {
            banner->SetActive(true);
            engine::Ref<engine::Entity> shown(banner);
            // An empty tween used as a delay: the banner is hidden after 1.5 seconds, through a
            // reference in case it has gone by then.
            engine::Tweens::Value(this, 0, 1, 1.5f, [](float) {}).OnComplete([shown] {
                if (engine::Entity* e = shown.get()) e->SetActive(false);
            });
        }
    }
    // The flag counts for one completion only, so the next ordinary win shows the banner again.
    isBossBtn = false;
    HideBossTips();
}

void MainUI::UpdataBossLevelCompletion() {
    HideBossTips();
}

void MainUI::LevelBossWin() {
    GameManager* gm = GameManager::instance.get();
    const LevelWaveData* next = Row(CurrentIndex() + 1);
    // The same test as at the end of a winning slide, but made at once on the list as it stands,
    // without moving the path.
    if (next && next->isFixedReward > 0 && gm && gm->IsNextBoss && m_MainUiItemList.size() > 3 &&
        m_MainUiItemList[3])
        m_MainUiItemList[3]->IsBoss(true);
}

}  // namespace TowerDefense::UI
