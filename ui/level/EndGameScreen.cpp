/*
 * Shows the outcome of a level and leads on to the next scene. The level's completed and failed
 * events reach Victory and Defeat, which both go through OpenEndGameScreen: it scores the home
 * bases' health, fills the stars and headline, records a win, pauses the game and announces the
 * result. The pause token also serves as the open flag and is held until the screen is destroyed.
 * Each navigation button drops the level subscriptions before it asks for a scene.
 */
#include "ui/level/EndGameScreen.h"

#include <algorithm>
#include <cmath>

#include "level/LevelList.h"
#include "level/LevelManager.h"
#include "level/PlayerHomeBase.h"
#include "progression/GameManager.h"
#include "ui/level/HudEvents.h"

namespace TowerDefense::UI {

using Level::LevelManager;

// ------------------------------------------------------------------ ScorePanel

void ScorePanel::SetStars(int score) {
    if (score <= 0) return;
    const int n = static_cast<int>(starImages.size());
    // With three images, a score of 2 marks the first two and a score of 5 is cut to 3, which
    // keeps the index below within starImages.
    m_Achieved = std::clamp(score, 0, n);
    for (int i = 0; i < m_Achieved; ++i)
        if (engine::Image* img = starImages[static_cast<size_t>(i)].get()) {
            img->color = achievedStarColor;
            if (achievedStarSprite) img->sprite = achievedStarSprite;
        }
}

// ------------------------------------------------------------------ EndGameScreen

namespace {
// Only the first "{0}" is replaced: "{0} 失败！" with "L1" gives "L1 失败！". A pattern without one
// comes back unchanged.
std::string Format(std::string pattern, const std::string& name) {
    const size_t at = pattern.find("{0}");
    if (at != std::string::npos) pattern.replace(at, 3, name);
    return pattern;
}
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
// The entry after the current scene's level in the profile's list, or null.
const Core::Game::LevelItem* NextLevel(const GameManager& gm) {
    const Core::Game::LevelItem* current = gm.GetLevelForCurrentScene();
    if (!current || !gm.levelList) return nullptr;
    const int n = gm.levelList->Count();
    // Stopping one short of the end keeps i + 1 valid; the last level therefore has no next one
    // and gives null.
    for (int i = 0; i + 1 < n; ++i)
        if ((*gm.levelList)[i].id == current->id) return &(*gm.levelList)[i + 1];
    return nullptr;
}
}  // namespace

void EndGameScreen::LazyLoad() {
    if (!m_LevelManager) m_LevelManager = LevelManager::instance.get();
}

void EndGameScreen::OnBeforeFirstTick() {
    LazyLoad();
    // The screen starts hidden, and only OpenEndGameScreen enables the canvas again.
    if (engine::Canvas* c = endGameCanvas.get()) c->SetEnabled(false);
    ShowNextLevelButton(false);
    if (LevelManager* lm = m_LevelManager.get()) {
        m_CompletedSub = lm->levelCompleted.Subscribe(this, &EndGameScreen::Victory);
        m_FailedSub = lm->levelFailed.Subscribe(this, &EndGameScreen::Defeat);
    }
    if (engine::Button* b = nextButton.get())
        m_ButtonSubs[0] = b->onClick.Subscribe(this, &EndGameScreen::GoToNextLevel);
    if (engine::Button* b = restartButton.get())
        m_ButtonSubs[1] = b->onClick.Subscribe(this, &EndGameScreen::RestartLevel);
    if (engine::Button* b = menuButton.get())
        m_ButtonSubs[2] = b->onClick.Subscribe(this, &EndGameScreen::GoToMainMenu);
}

void EndGameScreen::OnDestroy() {
    SafelyUnsubscribe();
    for (auto& s : m_ButtonSubs) s.Reset();
    m_Pause.Reset();  // the next scene runs again
}

void EndGameScreen::SafelyUnsubscribe() {
    // Once these are dropped, a level result arriving while a scene change is under way cannot
    // open the screen again.
    m_CompletedSub.Reset();
    m_FailedSub.Reset();
}

void EndGameScreen::ShowNextLevelButton(bool shown) {
    if (engine::Canvas* c = nextLevelButton.get()) {
        c->SetEnabled(shown);
        c->entity().SetActive(shown);
    }
}

int EndGameScreen::CalculateScore(float remainingHealth, float maxHealth) {
    const float ratio = remainingHealth / maxHealth;
    // Written as a negation because NaN fails every comparison: `ratio <= 0` would let 0/0
    // through.
    if (!(ratio > 0)) return 0;  // nothing left, or 0/0
    const float scale = std::max(std::fabs(ratio), 1.0f);
    // The tolerance absorbs float rounding in the summed healths, so 0.9999995 still earns three
    // stars. Of 10 health, 10 left gives 3, 5 gives 2 and 4 gives 1.
    if (std::fabs(ratio - 1.0f) < 0.000001f * scale) return 3;
    // Anything from half up to (not including) full health earns two stars.
    if (ratio >= 0.5f) return 2;
    return 1;
}

int EndGameScreen::CalculateFinalScore() const {
    const LevelManager* lm = m_LevelManager.get();
    float remaining = 0, max = 0;
    if (lm)
        for (const auto& base : lm->homeBases)
            if (const auto* b = base.get()) {
                // Health is pooled over all bases: one at 10 of 10 and one at 0 of 10 make 10/20,
                // which is two stars. With no level or no bases both sums stay 0 and the score is
                // 0.
                remaining += b->configuration.currentHealth;
                max += b->configuration.maxHealth;
            }
    return CalculateScore(remaining, max);
}

void EndGameScreen::OpenEndGameScreen(const std::string& endResultText, bool won) {
    GameManager* gm = GameManager::instance.get();
    // Null without a profile or a matching level; the headline then uses the scene name and
    // nothing is recorded.
    const Core::Game::LevelItem* item = gm ? gm->GetLevelForCurrentScene() : nullptr;
    if (engine::Canvas* c = endGameCanvas.get()) c->SetEnabled(true);
    const int score = CalculateFinalScore();
    if (ScorePanel* p = scorePanel.get()) p->SetStars(score);
    const std::string name =
        item ? item->name : engine::Engine::instance().activeSceneName();
    if (engine::Label* l = endGameMessageText.get()) l->text = Format(endResultText, Upper(name));
    // Only a victory completes a level: a loss recorded as completed would open the next one.
    if (item && gm && won) gm->CompleteLevel(item->id, score);
    // A second call keeps the hold already taken instead of adding another.
    if (!m_Pause.held()) m_Pause = engine::Engine::instance().HoldPause();
    // Raised last, so listeners find the win already recorded and the game paused.
    HudEvents::endScreenShown().Raise(won, score);
}

void EndGameScreen::Victory() {
    OpenEndGameScreen(levelCompleteText, true);
    if (engine::AudioSource* s = audioSource.get(); s && victorySound) s->PlayOneShot(victorySound);
    if (engine::Image* b = background.get()) b->color = winBackgroundColor;
    const GameManager* gm = GameManager::instance.get();
    // Overrides the hidden state set at start, but only if the profile's list has a level after
    // this one.
    ShowNextLevelButton(gm && NextLevel(*gm) != nullptr);
}

void EndGameScreen::Defeat() {
    OpenEndGameScreen(levelFailedText, false);
    ShowNextLevelButton(false);
    if (engine::AudioSource* s = audioSource.get(); s && defeatSound) s->PlayOneShot(defeatSound);
    if (engine::Image* b = background.get()) b->color = loseBackgroundColor;
}

void EndGameScreen::GoToNextLevel() {
    SafelyUnsubscribe();
    const GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // A next level without a scene name loads nothing.
    if (const Core::Game::LevelItem* next = NextLevel(*gm); next && !next->sceneName.empty())
        engine::Engine::instance().LoadScene(next->sceneName);
}

void EndGameScreen::RestartLevel() {
    SafelyUnsubscribe();
    engine::Engine& eng = engine::Engine::instance();
    // Loading the active scene again by name starts the level over.
    eng.LoadScene(eng.activeSceneName());
}

void EndGameScreen::GoToMainMenu() {
    SafelyUnsubscribe();
    engine::Engine& eng = engine::Engine::instance();
    // An unknown scene would throw mid-frame; the button then does nothing rather than crash.
    if (eng.HasScene(menuSceneName)) eng.LoadScene(menuSceneName);
}

}  // namespace TowerDefense::UI
