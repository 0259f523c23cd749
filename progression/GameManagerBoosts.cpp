// Boost timers, offline income, the settings switches and the guide's steps.
#include <cmath>

#include "level/LevelManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/Saturating.h"
#include "ui/level/GameUI.h"
#include "ui/meta/MainUI.h"

using TowerDefense::Level::LevelManager;
using namespace TowerDefense::Game;

namespace {

// Starts or extends one boost. Its stamp is the moment its seconds left were written.
void StartBoost(float& remaining, std::string& stamp, const char* timeKey, const char* stampKey,
              float addTime, const std::function<void()>& alsoWrite) {
    // The stamp is renewed on each start or extension, so the seconds left are counted from this
    // moment and not from the previous activation.
    stamp = std::to_string(GameManager::TrustedNow().paid);
    // Written as a negation so that NaN, which fails every comparison, is reset as well as a
    // run-out boost. With -3 left, adding 600 gives 600 and not 597; with 120 still left it gives
    // 720.
    if (!(remaining > 0)) remaining = 0;
    remaining += addTime;
    engine::PreferencesStore& prefs = engine::Prefs();
    // The stamp and the seconds are committed together, because either one alone would give a
    // wrong remainder after a restart. The optional extra write joins the same commit; an empty
    // function tests false and is skipped.
    prefs.WriteAtomically([&] {
        if (alsoWrite) alsoWrite();
        prefs.SetString(stampKey, stamp);
        prefs.SetFloat(timeKey, remaining);
    });
}

// Gold goes through the level's currency, so without a level manager or a currency object the call
// does nothing.
void AddGold(int gold) {
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        LevelManager::instance->currency->AddCurrency(gold, nullptr);
}

}  // namespace

void GameManager::ActivationProfit(float addTime) {
    // The factor is set, not multiplied: activating again while the boost runs extends the time
    // and leaves the factor at 2. RandomReward and FixedReward scale their grants by it.
    Profit = 2;
    StartBoost(ProfitTime, ProfitTimeString, "my_ProfitTime", "ProfitTimeString", addTime,
             [] { engine::Prefs().SetInt("my_Profit", 2); });
}

void GameManager::ActivationActTime(float addTime) {
    // There is no factor to store here, hence the empty extra write. GetTowerDamage checks for
    // ActTime above 0 and doubles the hit.
    StartBoost(ActTime, ActTimeString, "my_ActTime", "ActTimeString", addTime, nullptr);
}

void GameManager::ActivationAutoTime(float addTime) {
    StartBoost(AutoTime, AutoTimeString, "AutoTime", "AutoTimeString", addTime, nullptr);
}

// 0.32 gold per second and city level, for at most eight hours. The stamp is written before
// the gold, in the same commit, so a kill cannot pay the same absence twice.
void GameManager::OffLineReward() {
    const double f = 4.0 * static_cast<double>(m_CityLevel);
    const TrustedTime now = TrustedNow();
    std::int64_t since = 0;
    // A stamp that does not parse gives no start for the absence, so the method leaves before
    // anything is paid or written.
    if (!TryParseTimeStamp(OffLineTime, since)) return;
    const double elapsed = static_cast<double>(CreditedSince(since, now.paid));
    // The cap is eight hours of the same rate: 28800 s * 0.08 = 2304 per unit of f. At city level
    // 5, f is 20: one hour pays 5760, and ten hours stop at 46080.
    const double gold = std::min(elapsed * f * 0.08, f * 2304.0);
    if (!(gold > 0)) return;
    const int granted = SaturatingInt(gold);
    // Kept for OffLineReward2B, which works from this amount and then clears it.
    m_OffLineTimeaddGlod = static_cast<float>(granted);
    OffLineTime = std::to_string(now.paid);
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.WriteAtomically([&] {
        prefs.SetString("OffLineTime", OffLineTime);
        AddGold(granted);
    });
    // Raised after the commit, so listeners run when the stamp and the gold are already dealt
    // with.
    OpenOffLineReward.Raise(granted);
}

void GameManager::OffLineReward2B() {
    // Does nothing unless OffLineReward has paid since the last call here.
    if (!(m_OffLineTimeaddGlod > 0)) return;
    const int doubled = SaturatingInt(2.0 * static_cast<double>(m_OffLineTimeaddGlod));
    // Cleared before paying, so the same absence is used once: after a grant of 500 the first call
    // adds 1000 and a second one returns at the check above.
    m_OffLineTimeaddGlod = 0;
    AddGold(doubled);
}

// --- settings ---

void GameManager::ControlMusicSwitch(bool isActivate) {
    // An unchanged switch returns early, which spares a preference write and the save of the data
    // store that SetgameMixer triggers.
    if (isActivate == isMusicActivate) return;
    isMusicActivate = isActivate;
    engine::Prefs().SetInt("isMusicActivate", isActivate ? 1 : 0);
    SetgameMixer();
}

void GameManager::ControlSoundSwitch(bool isActivate) {
    if (isActivate == isSoundActivate) return;
    isSoundActivate = isActivate;
    engine::Prefs().SetInt("isSoundActivate", isActivate ? 1 : 0);
    SetgameMixer();
}

void GameManager::ControlisActTextSwitch(bool isActivate) {
    if (isActivate == isActText) return;
    isActText = isActivate;
    engine::Prefs().SetInt("isActText", isActivate ? 1 : 0);
}

void GameManager::ControlisHFpsSwitch(bool isActivate) {
    if (isActivate == isHFps) return;
    isHFps = isActivate;
    engine::Prefs().SetInt("isHFps", isActivate ? 1 : 0);
    UpdateSetFps();
}

void GameManager::SetgameMixer() {
    // Master stays at full volume; a switched-on channel gets 0.9, about -1.9 dB by
    // LogarithmicDbTransform. This has to run before the lines below, since it sets the same mixer
    // parameters and would undo their -100 dB.
    SetVolumes(1, isSoundActivate ? 0.9f : 0.0f, isMusicActivate ? 0.9f : 0.0f, true);
    if (!gameMixer) return;
    // Below the -80 dB of volume 0: silent for certain.
    if (!isSoundActivate && !sfxVolumeParameter.empty())
        gameMixer->SetFloat(sfxVolumeParameter, -100.0f);
    if (!isMusicActivate && !musicVolumeParameter.empty())
        gameMixer->SetFloat(musicVolumeParameter, -100.0f);
}

void GameManager::InitControlMusicSwitch() {
    // Only the field changes; the stored "isMusicActivate" preference is not written here, unlike
    // in ControlMusicSwitch.
    isMusicActivate = true;
    SetgameMixer();
}

void GameManager::UpdateSetFps() {
    engine::Application::targetFrameRate = isHFps ? 60 : 30;
}

// --- guide ---

bool GameManager::OpenGuideList(int index) {
    auto it = m_guideDictionary.find(index);
    // False means that the step is unregistered or already finished. GuideLevelStart relies on
    // this to let the level go on instead of waiting for a card that will not appear.
    if (it == m_guideDictionary.end() || it->second.isA) return false;
    // The steps run in one order, but the player may do a later step's deed first (move a tower
    // to a battle position before merging): the later card then supersedes the earlier one
    // still on screen, so two cards never lie over each other.
    for (auto earlier = m_guideDictionary.begin(); earlier != it; ++earlier)
        if (const engine::Entity* e = earlier->second.obj.get(); e && e->activeSelf())
            EndGuideList(earlier->first);
    // A registered step without an object still counts as opened, so the result is true even when
    // there is nothing to show.
    if (auto* step = it->second.obj.get()) step->SetActive(true);
    return true;
}

bool GameManager::GetGuide(int index) const {
    auto it = m_guideDictionary.find(index);
    // An unregistered step reads as not finished, the same as one still ahead.
    return it != m_guideDictionary.end() && it->second.isA;
}

void GameManager::EndGuideList(int index) {
    auto it = m_guideDictionary.find(index);
    // Finishing is one-way and happens once: later calls return here and write no preference.
    if (it == m_guideDictionary.end() || it->second.isA) return;
    it->second.isA = true;
    if (auto* step = it->second.obj.get()) step->SetActive(false);
    // Each step has its own key, so step 3 is stored as "m_guideList3".
    engine::Prefs().SetInt("m_guideList" + std::to_string(index), 1);
}

// Hides the card without marking the step finished, so OpenGuideList can show it again.
void GameManager::CloseGuideList(int index) {
    auto it = m_guideDictionary.find(index);
    if (it == m_guideDictionary.end()) return;
    if (auto* step = it->second.obj.get()) step->SetActive(false);
}

// Tests activeInHierarchy, so a card that is switched on under a hidden parent does not count as
// shown.
bool GameManager::IsGuideStepShown() const {
    for (const auto& [index, step] : m_guideDictionary)
        if (const engine::Entity* e = step.obj.get(); e && e->activeInHierarchy()) return true;
    return false;
}

void GameManager::OpenGuideList1() {
    EndGuideList(0);
    // Not redundant: EndGuideList returns early for a step that is already finished and would then
    // leave its card visible.
    CloseGuideList(0);
    OpenGuideList(1);
}

void GameManager::GuideLevelStart() {
    LevelManager* level = LevelManager::instance.get();
    auto completeBuilding = [level] {
        if (level) level->BuildingCompleted();
    };
    // The number of finished steps serves as the offset of the next one: with steps 0 and 1
    // finished out of 0 to 5, the result is 2 and step 2 is opened.
    auto completedAmong = [this](int from, int to) {
        int n = 0;
        for (int k = from; k <= to; ++k) n += GetGuide(k) ? 1 : 0;
        return n;
    };
    using TowerDefense::UI::GameUI;
    using TowerDefense::UI::MainUI;
    if (m_level == 0) {
        const int g = completedAmong(0, 5);
        // A step that is not registered cannot wait for the player: the level goes on.
        if (g >= 5 || !OpenGuideList(g)) return completeBuilding();
        // The first card is replaced by step 1 after two seconds, without waiting for the player.
        if (g == 0 && engine::Engine::exists())
            engine::Engine::instance().Invoke(this, "OpenGuideList1", &GameManager::OpenGuideList1,
                                              2.0f);
        // Leaves without completeBuilding: while a card of the first level is open, the building
        // phase is held.
        return;
    }
    if (m_level == 5 || m_level == 10) {
        // Level 5 starts at step 6 and level 10 at step 9. With one step finished on level 5, g is
        // 7, which is base + 1, and the tower screen opens along with the card.
        const int base = m_level == 5 ? 6 : 9;
        const int g = base + completedAmong(base, base + 3);
        if (g >= base + 3 || !OpenGuideList(g)) return completeBuilding();
        if (g == base + 1 && !m_MainUI) m_MainUI = MainUI::Find();
        if (g == base + 1 && m_MainUI) m_MainUI->OpenTowerUI();
        // Unlike level 0, the building phase is completed at once and the game is paused after
        // that, so the card is read over a level that has already moved on.
        completeBuilding();
        if (GameUI::instanceExists()) GameUI::instance->PauseWithoutMenu();
        return;
    }
    completeBuilding();
}

void GameManager::ClearGold() {
    // The screen is looked up on first need and kept; while none is found, each call searches
    // again.
    if (!m_MainUI) m_MainUI = TowerDefense::UI::MainUI::Find();
    if (m_MainUI) m_MainUI->ClearCoin();
}
