/*
 * Keeps an overlay entity in step with the guide and the fight. Each tick asks Ready, which reads
 * the game and level singletons afresh, and shows or hides the entity to match. The button leads
 * to Dismiss, whose flag makes later ticks return early, so the overlay is not raised again by
 * this component.
 */
#include "ui/level/GuideGoalOverlay.h"

#include "level/LevelManager.h"
#include "progression/GameManager.h"

namespace TowerDefense::UI {

using Level::LevelManager;
using Level::LevelState;

void GuideGoalOverlay::OnCreate() {
    if (engine::Button* b = okButton.get()) m_Sub = b->onClick.Subscribe(this, &GuideGoalOverlay::Dismiss);
    if (engine::Entity* e = overlay.get()) e->SetActive(false);
}

bool GuideGoalOverlay::Ready() {
    if (const GameManager* gm = GameManager::instance.get(); gm && gm->IsGuideStepShown()) return false;
    const LevelManager* lm = LevelManager::instance.get();
    // Without a level manager there is no fight to wait for, so only the guide step can hold it
    // back.
    if (!lm) return true;
    return lm->levelState == LevelState::SpawningEnemies ||
           lm->levelState == LevelState::AllEnemiesSpawned;
}

void GuideGoalOverlay::OnTick() {
    engine::Entity* e = overlay.get();
    if (!e || m_Dismissed) return;
    // A hint card that opens later (a level-0 step of a loss and return) takes the screen back.
    const bool ready = Ready();
    if (ready != e->activeSelf()) e->SetActive(ready);
}

void GuideGoalOverlay::Dismiss() {
    m_Dismissed = true;
    if (engine::Entity* e = overlay.get()) e->SetActive(false);
}

bool GuideGoalOverlay::shown() const {
    const engine::Entity* e = overlay.get();
    return e && e->activeInHierarchy();
}

}  // namespace TowerDefense::UI
