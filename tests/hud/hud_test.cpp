/*
 * Checks the in-level interface against a small running level: damage numbers, base health, end
 * screen, pause menu, settings and banner. LoadLevel registers and loads a scene with the level
 * core, and each test adds its widgets through a callback run while that scene is built. Tests
 * then change health, raise level events or press keys and buttons, and read back widget state,
 * saved values and the engine's pause count. Several widgets can hold a pause at once, so closing
 * one need not resume the game.
 */
#include <cmath>
#include <string>
#include <vector>

#include "content/BattleHud.h"
#include "content/LevelCore.h"
#include "level/LevelList.h"
#include "level/PlayerHomeBase.h"
#include "platform/render/camera.h"
#include "progression/GameManager.h"
#include "tests/ui/ui_fixture.h"
#include "ui/common/Widgets.h"
#include "ui/level/EndGameScreen.h"
#include "ui/level/GameUI.h"
#include "ui/level/HudEvents.h"
#include "ui/level/LevelBanner.h"
#include "ui/level/PauseMenu.h"
#include "ui/level/ReadOuts.h"
#include "ui/level/SettingsPanel.h"
#include "ui/level/amageFigure.h"

using namespace engine;
using namespace TowerDefense::UI;
using TowerDefense::Level::LevelManager;

namespace {

class HudTest : public mergetd::test::UiTest {
protected:
    // A level scene's heart (profile, level manager, home base) in a scene named "HudTest",
    // with whatever else the test builds inside it.
    void LoadLevel(std::function<void()> more = nullptr, int homeBases = 1) {
        // The builder copies its captures, but the callback inside it usually refers to locals of
        // the test, so it must run before those go away. It does: the scene is loaded here and the
        // widget pointers are set when LoadLevel returns.
        engine->RegisterScene("HudTest", [=](Scene&) {
            content::LevelCoreConfig config;
            config.introSeconds = 0;
            config.homeBaseHealth = 100;
            content::LevelCore core = content::BuildLevelCore(config);
            // Counting starts at 1 because the level core already brings the first base.
            for (int i = 1; i < homeBases; ++i) {
                auto* extra = engine::Engine::instance()
                                  .CreateEntity("SecondBase")
                                  ->AddComponent<TowerDefense::Level::PlayerHomeBase>();
                extra->configuration.maxHealth = extra->configuration.startingHealth = 100;
                core.levelManager->homeBases.push_back(extra);
            }
            if (more) more();
        });
        engine->LoadScene("HudTest");
        RunFrames(2);
        // A level core without waves has nothing to defend against: start every base full.
        for (auto& b : level().homeBases) b->configuration.SetHealth(b->configuration.maxHealth);
    }
    // Valid only after LoadLevel, since the singleton is dereferenced without a check.
    LevelManager& level() { return *LevelManager::instance.get(); }
    void SetBaseHealth(int base, float health) {
        level().homeBases[static_cast<size_t>(base)]->configuration.SetHealth(health);
    }
    void PressKey(Key k) {
        // Press and release each get a frame of their own, so the interface sees a fresh press and
        // the key is not left held for the next one.
        input().PushKey(k, true);
        RunFrames(1);
        input().PushKey(k, false);
        RunFrames(1);
    }
};

TEST_F(HudTest, DamageFiguresUseTheirCopiesInTurnAndHonourTheSetting) {
    amageFigure* figure = nullptr;
    LoadLevel([&] {
        Entity* cam = engine::Engine::instance().CreateEntity("Camera");
        // The camera looks at the origin, where the numbers below are placed, so the point is in
        // view.
        cam->transform().SetPosition({0, 10, -10});
        cam->transform().LookAt({0, 0, 0});
        cam->AddComponent<Camera>();
        Entity* layer = UiBuild::Canvas("Figures");
        Entity* rect = UiBuild::Rect(*layer, "rect", {0.5f, 0.5f}, {0, 0}, {1080, 1920});
        rect->GetComponent<UiRect>()->Stretch();
        figure = rect->AddComponent<amageFigure>();
    });
    ASSERT_EQ(amageFigure::current.get(), figure);
    // Each kind has ten copies and advances its index before use: it starts at copy 1, reaches 0
    // on the tenth call and takes copy 1 again on the eleventh. The offsets repeat with the same
    // period of ten, alternating around the centre so that successive numbers do not cover each
    // other.
    const int expectedCopies[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
    const float expectedOffsets[] = {-3, 28, -28, 9, -9, 21, -21, 15, -15, 3, -3};
    for (int i = 0; i < 11; ++i) {
        figure->SetText(1500, 2, {0, 0, 0}, 0, false);
        EXPECT_EQ(figure->lastIndex(2), expectedCopies[i]) << i;
        EXPECT_EQ(figure->lastOffset(), expectedOffsets[i]) << i;
    }
    EXPECT_EQ(figure->_TextList[2][1]->text, "1.50K");
    EXPECT_TRUE(figure->_TransforList[2][1]->entity().activeSelf());
    EXPECT_EQ(figure->shownCount(), 11);
    // Critical hits use their own kind; a grade out of range stays inside the table.
    figure->SetText(0.5f, 1, {0, 0, 0}, 2, true);
    EXPECT_EQ(figure->_TextList[4][1]->text, "500.00K");
    figure->SetText(7, 99, {0, 0, 0}, 0, false);
    EXPECT_EQ(figure->lastIndex(3), 1);

    // Numbers float away and hide by themselves.
    RunSeconds(1.2);
    EXPECT_FALSE(figure->_TransforList[2][1]->entity().activeSelf());

    // Switched off in the settings: nothing is shown.
    GameManager::instance->isActText = false;
    figure->SetText(1500, 0, {0, 0, 0}, 0, false);
    // 11 plain numbers, one critical and one of grade 99 make 13; the suppressed call adds nothing
    // and does not advance the index of kind 0 either.
    EXPECT_EQ(figure->shownCount(), 13);
    EXPECT_EQ(figure->lastIndex(0), 0);
}

TEST_F(HudTest, TheBaseReadOutFollowsEveryHomeBase) {
    PlayerBaseHealth* health = nullptr;
    LoadLevel(
        [&] {
            Entity* layer = UiBuild::Canvas("Hud");
            // The callback runs after the extra base has joined the list, so the read-out finds
            // both when it is added.
            health = layer->AddComponent<PlayerBaseHealth>();
            health->display = UiBuild::AddLabel(*layer, "text", {0, 0}, {0, 0}, {100, 50}, "", 30);
        },
        2);
    SetBaseHealth(0, 100);
    SetBaseHealth(1, 100);
    EXPECT_EQ(health->display->text, "200");
    SetBaseHealth(1, 40);  // the second base: the first one is not the only one heard
    EXPECT_EQ(health->display->text, "140");
    SetBaseHealth(0, 12.5f);
    // 12.5 + 40: the text shows the sum and keeps the fraction.
    EXPECT_EQ(health->display->text, "52.5");
}

TEST_F(HudTest, StarsFromTheHomeBasesHealth) {
    // Three stars need full health, so 99.99 already drops to two. Two reach down to 50, and
    // anything left above zero earns one. A zero maximum and NaN both give none.
    struct Case {
        float health;
        int stars;
    } cases[] = {{100, 3}, {99.99f, 2}, {90, 2}, {50, 2}, {49, 1}, {0.01f, 1}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(EndGameScreen::CalculateScore(c.health, 100), c.stars) << c.health;
    EXPECT_EQ(EndGameScreen::CalculateScore(0, 0), 0);  // no home base at all
    EXPECT_EQ(EndGameScreen::CalculateScore(std::nanf(""), 100), 0);

    auto* panel = canvas->AddComponent<ScorePanel>();
    for (int i = 0; i < 3; ++i)
        panel->starImages.emplace_back(
            UiBuild::AddImage(*canvas, "s", {0, 0}, {0, 0}, {10, 10}, Color{0, 0, 0, 1}));
    panel->SetStars(0);
    EXPECT_EQ(panel->starImages[0]->color.r, 0.0f);
    // More stars than images fills the three there are and reports 3.
    panel->SetStars(5);
    EXPECT_EQ(panel->achieved(), 3);
    EXPECT_EQ(panel->starImages[2]->color.r, panel->achievedStarColor.r);
}

TEST_F(HudTest, OnlyAVictoryCompletesTheLevel) {
    // The first entry carries the scene name LoadLevel registers, and the checks expect its title
    // and id. The second gives it a successor and is never loaded. The profile holds only the
    // list's address, so the list must outlive its use.
    Core::Game::LevelList levels({{"l1", "第一关", "", "HudTest"}, {"l2", "第二关", "", "Other"}});
    EndGameScreen* screen = nullptr;
    Canvas* next = nullptr;
    LoadLevel([&] {
        Entity* layer = UiBuild::Canvas("End");
        screen = layer->AddComponent<EndGameScreen>();
        screen->endGameCanvas = layer->GetComponent<Canvas>();
        screen->endGameMessageText = UiBuild::AddLabel(*layer, "t", {0, 0}, {0, 0}, {10, 10}, "", 30);
        Entity* n = UiBuild::Rect(*layer, "next", {0, 0}, {0, 0}, {10, 10});
        next = n->AddComponent<Canvas>();
        screen->nextLevelButton = next;
    });
    GameManager::instance->levelList = &levels;
    std::vector<std::pair<bool, int>> shown;
    auto sub = HudEvents::endScreenShown().Subscribe([&](bool won, int stars) { shown.push_back({won, stars}); });

    EXPECT_FALSE(screen->endGameCanvas->enabled());
    level().levelFailed.Raise();  // full health, but a loss
    EXPECT_TRUE(screen->endGameCanvas->enabled());
    EXPECT_EQ(screen->endGameMessageText->text, "第一关 失败！");
    EXPECT_EQ(GameManager::instance->GetStarsForLevel("l1"), 0);
    EXPECT_FALSE(next->enabled());
    EXPECT_TRUE(engine->paused());

    SetBaseHealth(0, 60);
    level().levelCompleted.Raise();
    EXPECT_EQ(GameManager::instance->GetStarsForLevel("l1"), 2);
    EXPECT_TRUE(next->enabled());  // a level follows in the list
    ASSERT_EQ(shown.size(), 2u);
    // The event carries the score from health even for a loss, so 3 goes with false here although
    // no stars were saved for l1. Handlers have to look at the win flag too.
    EXPECT_EQ(shown[0], std::make_pair(false, 3));
    EXPECT_EQ(shown[1], std::make_pair(true, 2));

    // Winning the last level of the list hides the next-level button.
    Core::Game::LevelList single({{"l1", "第一关", "", "HudTest"}});
    GameManager::instance->levelList = &single;
    level().levelCompleted.Raise();
    EXPECT_FALSE(next->enabled());
}

TEST_F(HudTest, PauseMenuOpensWithEscapeAndTakesTwoPressesToLeave) {
    PauseMenu* menu = nullptr;
    LoadLevel([&] { content::BuildBattleHud(); });
    menu = engine::Engine::instance().FindObjectOfType<PauseMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_State, PauseMenu::State::Closed);

    // Open with Escape; the same press does not also close it.
    input().PushKey(Key::Escape, true);
    RunFrames(1);
    EXPECT_EQ(menu->m_State, PauseMenu::State::Open);
    EXPECT_TRUE(engine->paused());
    RunFrames(3);
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->titleText->text, "第 1 关");

    // Leaving is armed first and confirmed second. While armed, the restart button is disabled and
    // the confirm button appears; a second press of the same button undoes both.
    menu->LevelSelectPressed();
    EXPECT_EQ(menu->m_State, PauseMenu::State::LevelSelectPressed);
    EXPECT_FALSE(menu->restartButton->interactable);
    EXPECT_TRUE(menu->levelSelectConfirmButton->entity().activeSelf());
    menu->LevelSelectPressed();  // the second press withdraws the first
    EXPECT_EQ(menu->m_State, PauseMenu::State::Open);
    EXPECT_TRUE(menu->restartButton->interactable);
    EXPECT_FALSE(menu->levelSelectConfirmButton->entity().activeSelf());
    menu->ConfirmRestart();  // not armed: nothing happens
    EXPECT_EQ(engine->activeSceneName(), "HudTest");

    // The held key must be released and a frame run, or the next Escape would not count as a new
    // press.
    input().PushKey(Key::Escape, false);
    RunFrames(1);
    PressKey(Key::Escape);
    EXPECT_EQ(menu->m_State, PauseMenu::State::Closed);
    EXPECT_FALSE(engine->paused());

    // The HUD's pause control opens it as well.
    menu->pauseButton->Press();
    EXPECT_TRUE(menu->isOpen());
    menu->resumeButton->Press();
    EXPECT_FALSE(engine->paused());
}

// Dialogs and guide steps stand the game still without the pause menu over them; the
// player's own pause still shows it.
TEST_F(HudTest, AQuietPauseStandsTheGameStillWithoutThePauseMenu) {
    LoadLevel([&] {
        engine::Engine::instance().CreateEntity("GameUI")->AddComponent<TowerDefense::UI::GameUI>();
        content::BuildBattleHud();
    });
    auto* menu = engine::Engine::instance().FindObjectOfType<PauseMenu>();
    ASSERT_NE(menu, nullptr);
    auto* ui = TowerDefense::UI::GameUI::instance.get();
    ASSERT_NE(ui, nullptr);

    ui->PauseWithoutMenu();
    RunFrames(2);
    EXPECT_TRUE(engine->paused());
    EXPECT_FALSE(menu->isOpen());
    PressKey(Key::Escape);  // nothing to close, and the dialog's pause is not the player's
    EXPECT_TRUE(engine->paused());
    EXPECT_FALSE(menu->isOpen());

    menu->pauseButton->Press();
    EXPECT_TRUE(menu->isOpen());
    // Resuming from the menu ends the quiet pause as well, since nothing holds the engine
    // afterwards.
    menu->resumeButton->Press();
    EXPECT_FALSE(engine->paused());

    // After a quiet pause has ended, a pause through the build flow shows the menu again.
    ui->PauseWithoutMenu();
    ui->Unpause();
    ui->Pause();
    EXPECT_TRUE(menu->isOpen());
}

TEST_F(HudTest, SettingsPauseSwitchAtOnceAndResume) {
    LoadLevel([&] { content::BuildBattleHud(); });
    auto* menu = engine::Engine::instance().FindObjectOfType<PauseMenu>();
    setUi* settings = menu->settings.get();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isOpen());

    menu->Pause();
    menu->settingsButton->Press();
    EXPECT_TRUE(settings->isOpen());
    // The menu and the settings each hold a pause. Closing the settings brings the count to 1, and
    // the game stays still until the menu lets go too.
    EXPECT_EQ(engine->pauseCount(), 2);
    EXPECT_EQ(settings->musicLabel->text, "开启");
    settings->m_isMusicActivateToggle->Submit();
    EXPECT_EQ(settings->musicLabel->text, "关闭");
    EXPECT_FALSE(GameManager::instance->isMusicActivate);
    // The fallback is 1, so reading 0 proves that the switch was saved at once, without closing
    // the panel.
    EXPECT_EQ(Prefs().GetInt("isMusicActivate", 1), 0);
    settings->m_isActTextActivateToggle->Submit();
    EXPECT_FALSE(GameManager::instance->isActText);

    // Escape closes the settings first, and only them.
    RunFrames(1);
    PressKey(Key::Escape);
    EXPECT_FALSE(settings->isOpen());
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(engine->pauseCount(), 1);
    menu->Unpause();
    EXPECT_FALSE(engine->paused());

    // Opened on its own (from the main screen), it pauses and resumes alone.
    settings->Open();
    EXPECT_TRUE(engine->paused());
    settings->closeButton->Press();
    EXPECT_FALSE(engine->paused());
}

TEST_F(HudTest, TheBannerShowsWinsAndLossesAndGoesAwayByItself) {
    LoadLevel([&] { content::BuildBattleHud(); });
    auto* banner = engine::Engine::instance().FindObjectOfType<LevelBanner>();
    ASSERT_NE(banner, nullptr);
    std::vector<std::string> texts;
    auto sub = HudEvents::bannerShown().Subscribe([&](const std::string& t) { texts.push_back(t); });
    // The hit test below expects nothing at the banner's centre, so a guide, if there is one, is
    // switched off first.
    if (Entity* guide = engine::Engine::instance().Find("Guide")) guide->SetActive(false);
    level().ChangeLevelState(TowerDefense::Level::LevelState::Lose);
    EXPECT_TRUE(banner->shown());
    EXPECT_EQ(banner->text->text, "失败");
    // It takes no pointer: what lies under it is still reachable.
    EXPECT_EQ(ui().HitTest(banner->text->rectTransform()->screenBox().center()), nullptr);
    RunSeconds(2.0);
    EXPECT_FALSE(banner->shown());
    EXPECT_FALSE(banner->text->entity().activeSelf());
    // One loss raises one event; hiding the banner adds no second.
    EXPECT_EQ(texts, std::vector<std::string>{"失败"});
}

}  // namespace
