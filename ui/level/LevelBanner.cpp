/*
 * Shows a word on a label when the level is won or lost, then fades it out. Subscriptions made
 * before the first tick lead to Show, which fills the label, starts the m_Left countdown and
 * raises the shared banner event. OnTick runs that countdown and derives both opacity and size
 * from it.
 */
#include "ui/level/LevelBanner.h"

#include <algorithm>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "ui/level/HudEvents.h"

namespace TowerDefense::UI {

void LevelBanner::OnBeforeFirstTick() {
    if (auto* g = GetComponent<engine::UiGroup>()) g->blocksPointer = false;
    if (engine::Label* l = text.get()) {
        l->raycastTarget = false;
        l->entity().SetActive(false);
    }
    Level::LevelManager* lm = Level::LevelManager::instance.get();
    if (!lm) return;
    m_StateSub = lm->levelStateChanged.Subscribe(this, &LevelBanner::OnLevelState);
    // Only the first wave is listened to, and an empty list or null entry is skipped.
    if (Level::WaveManager* wm = lm->waveManager.get(); wm && !wm->waves.empty() && wm->waves[0])
        m_WaveSub = wm->waves[0]->waveCompleted.Subscribe(this, &LevelBanner::OnWaveCompleted);
}

void LevelBanner::OnLevelState(Level::LevelState, Level::LevelState to) {
    if (to == Level::LevelState::Lose) {
        m_Lost = true;
        Show("失败", loseColor);
    }
    if (to == Level::LevelState::Win) Show("胜利", winColor);
}

void LevelBanner::Show(const std::string& word, engine::Color color) {
    engine::Label* l = text.get();
    if (!l) return;
    l->text = word;
    l->color = color;
    l->entity().SetActive(true);
    m_Left = holdSeconds + fadeSeconds;
    HudEvents::bannerShown().Raise(word);
}

void LevelBanner::OnTick() {
    if (m_Left <= 0) return;
    // Real time: a banner shown as the game pauses still goes away.
    const float dt = engine::Time::unscaledDeltaTime();
    m_Left -= dt > 0 ? dt : 0;
    engine::Label* l = text.get();
    if (!l) return;
    if (m_Left <= 0) {
        l->entity().SetActive(false);
        return;
    }
    // Stays at 1 through the hold, then falls in a line: half of fadeSeconds left gives 0.5.
    l->color.a = std::min(1.0f, m_Left / fadeSeconds);
    const float age = holdSeconds + fadeSeconds - m_Left;
    // The label grows from 0.7 to full size in 0.12 s; at age 0.06 it is 0.85.
    const float pop = age < 0.12f ? 0.7f + 0.3f * age / 0.12f : 1.0f;
    l->transform().SetLocalScale(glm::vec3(pop, pop, 1));
}

}  // namespace TowerDefense::UI
