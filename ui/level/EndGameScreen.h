#pragma once
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::Level {
class LevelManager;
}

namespace TowerDefense::UI {

class StarRow;

// Draws the stars of a result.
class ScorePanel : public engine::Component {
public:
    std::vector<engine::Ref<engine::Image>> starImages;
    engine::Color achievedStarColor = engine::Color::FromRGBA(0xf5c542ff);
    // The picture of an earned star; a colour picture (an icon) keeps its own colours, so a
    // tint alone would not tell an earned star from an empty one.
    const engine::Sprite* achievedStarSprite = nullptr;
    // A score of 0 or less changes nothing; more stars than images fill them all.
    void SetStars(int score);
    int achieved() const { return m_Achieved; }

private:
    int m_Achieved = 0;
};

// The result panel of a level that raises levelCompleted or levelFailed: the headline, stars
// from the home bases' remaining health, the result reported to the profile (a victory only),
// and next level, restart and menu buttons.
class EndGameScreen : public engine::Component {
public:
    std::shared_ptr<const engine::AudioClip> victorySound, defeatSound;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::Canvas> endGameCanvas;
    engine::Ref<engine::Label> endGameMessageText;
    engine::Ref<ScorePanel> scorePanel;
    // The scene "主菜单" leads to: the title menu.
    std::string menuSceneName = "MainMenu";
    std::string levelCompleteText = "{0} 完成！";
    std::string levelFailedText = "{0} 失败！";
    engine::Ref<engine::Image> background;
    engine::Color winBackgroundColor = engine::Color::FromRGBA(0x1e4d2bf0);
    engine::Color loseBackgroundColor = engine::Color::FromRGBA(0x5a1d1df0);
    engine::Ref<engine::Canvas> nextLevelButton;
    engine::Ref<engine::Button> nextButton, restartButton, menuButton;

    void OnBeforeFirstTick() override;
    void OnDestroy() override;

    void Victory();
    void Defeat();
    void GoToNextLevel();
    void RestartLevel();
    void GoToMainMenu();
    int CalculateFinalScore() const;
    static int CalculateScore(float remainingHealth, float maxHealth);
    void OpenEndGameScreen(const std::string& endResultText, bool won);
    void SafelyUnsubscribe();
    void LazyLoad();
    bool isOpen() const { return m_Pause.held(); }

private:
    void ShowNextLevelButton(bool shown);
    engine::Ref<Level::LevelManager> m_LevelManager;
    engine::Subscription m_CompletedSub, m_FailedSub, m_ButtonSubs[3];
    engine::PauseToken m_Pause;
};

}  // namespace TowerDefense::UI
