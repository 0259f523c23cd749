/*
 * Tests the menus on small scenes made in code, with keys and clicks pushed into the input and the
 * results read from pages, colours, navigation links and the log. LoadWithProfile makes a scene
 * with the level core plus whatever a test adds; LoadMenu loads a menu scene and returns its menu.
 * Objects of a scene are looked up after the load, and frames run between an input and the check
 * of its effect. The game manager survives a scene load, while the quit request and the permission
 * to open links are static and are reset when a test ends.
 */
#include <string>
#include <vector>

#include "content/BattleHud.h"
#include "content/LevelCore.h"
#include "content/MenuScenes.h"
#include "content/Presentation.h"
#include "level/LevelList.h"
#include "platform/audio/audio.h"
#include "platform/core/application.h"
#include "platform/core/template.h"
#include "platform/persistence/persistence.h"
#include "platform/ui/layout_group.h"
#include "progression/GameManager.h"
#include "tests/ui/ui_fixture.h"
#include "ui/level/EndGameScreen.h"
#include "ui/level/GuideGoalOverlay.h"
#include "ui/level/PauseMenu.h"
#include "ui/meta/Example.h"
#include "ui/meta/LevelSelectScreen.h"
#include "ui/meta/MainMenu.h"
#include "ui/meta/MenuButtons.h"

using namespace engine;
using namespace TowerDefense::UI;

namespace {

// Holds the ways into a scene and the input helpers that the tests share.
class MenusTest : public mergetd::test::UiTest {
protected:
    // Both settings belong to the application and not to the engine of one test, so a quit or a
    // permission left set would reach the next test.
    void TearDown() override {
        Application::ResetQuit();
        Application::SetOpensLinks(false);
        UiTest::TearDown();
    }
    // A scene with the profile (as a level scene makes it), then whatever the test builds.
    void LoadWithProfile(std::function<void()> more = nullptr) {
        // The builder is kept by the engine and takes more by copy, as the parameter is gone when
        // this function returns. Calling this again in one test registers the name anew, and the
        // next load uses the latest builder.
        engine->RegisterScene("ProfileScene", [=](Scene&) {
            content::LevelCoreConfig config;
            config.introSeconds = 0;
            content::BuildLevelCore(config);
            if (more) more();
        });
        engine->LoadScene("ProfileScene");
        // What more creates has gone through its first frames when this returns, so tests can read
        // it straight away.
        RunFrames(2);
    }
    // A level's battle interface on the profile; its pause menu (null when there is none).
    PauseMenu* LoadBattleHud() {
        // The presentation is registered and the level number saved before the scene loads, since
        // the interface is built during the load.
        content::RegisterPresentation();
        Prefs().SetInt("m_level", 3);
        LoadWithProfile([&] { content::BuildBattleHud(); });
        return engine->FindObjectOfType<PauseMenu>();
    }
    void PressKey(Key k) {
        // Press and release get a frame each: the menus see a new press, and the key is up again
        // before the next one.
        input().PushKey(k, true);
        RunFrames(1);
        input().PushKey(k, false);
        RunFrames(1);
    }
    glm::vec2 CentreOf(const Component& c) {
        // The screen box comes from the layout, which may not have run since the last change.
        ui().EnsureLayout();
        return c.GetComponent<UiRect>()->screenBox().center();
    }
    // The title scene's menu, once loaded.
    TowerDefenseMainMenu* LoadMenu(const std::string& scene = "MainMenu") {
        // Registers the menu scenes only when the engine lacks this one, so a test can load
        // several in turn.
        if (!engine->HasScene(scene)) content::RegisterMenuScenes();
        engine->LoadScene(scene);
        RunFrames(2);
        return engine::Engine::instance().FindObjectOfType<TowerDefenseMainMenu>();
    }
};

// A page that only is its canvas.
SimpleMainMenuPage* MakePage(Entity& root, const char* name) {
    Entity* e = UiBuild::Rect(root, name, {0.5f, 0.5f}, {0, 0}, {10, 10});
    auto* page = e->AddComponent<SimpleMainMenuPage>();
    page->canvas = e->AddComponent<Canvas>();
    // The page starts hidden, so a canvas found enabled later was shown by the menu.
    page->canvas->SetEnabled(false);
    return page;
}

// Runs short scripts of page changes against a new menu each time and compares the top page, the
// depth of the stack and which pages are visible.
TEST_F(MenusTest, ThePageStackGoesBackOnlyWhereThereIsAPageToGoBackTo) {
    SimpleMainMenuPage* pages[3] = {MakePage(*canvas, "A"), MakePage(*canvas, "B"),
                                    MakePage(*canvas, "C")};
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "A".."C": ChangePage; "<": Back(); "<A": Back(A); "~A": SafeBack(A)
        char current;                    // '-' none
        int depth;
    } cases[] = {
        {"nothing to go back to", {"<"}, '-', 0},
        {"one page stays when there is nothing below it", {"A", "<"}, 'A', 1},
        {"back returns to the page below", {"A", "B", "<"}, 'A', 1},
        {"back twice from three pages", {"A", "B", "C", "<", "<"}, 'A', 1},
        {"back to a named page pops the pages above it", {"A", "B", "C", "<A"}, 'A', 1},
        {"back to a page not on the stack empties it first", {"A", "B", "<C"}, 'C', 1},
        {"a safe back keeps the pages below", {"A", "B", "~C"}, 'C', 3},
    };
    // The last two cases show the difference between the two ways back. With A and B on the stack,
    // Back to C empties it and leaves C alone, depth 1; SafeBack to C keeps both below it, depth
    // 3.
    for (const Case& c : cases) {
        auto* menu = canvas->AddComponent<MainMenu>();  // a fresh stack for each case
        // The three pages are shared by all cases, so the one the last case left visible has to be
        // hidden.
        for (auto* p : pages) p->Hide();
        for (const std::string& s : c.steps) {
            auto page = [&](char k) { return pages[k - 'A']; };
            // The bare "<" is tested first, because the next branch looks at the first character
            // only and would read a page letter that isn't there.
            if (s == "<")
                menu->Back();
            else if (s[0] == '<')
                menu->Back(page(s[1]));
            else if (s[0] == '~')
                menu->SafeBack(page(s[1]));
            else
                menu->ChangePage(page(s[0]));
        }
        IMainMenuPage* expected = c.current == '-' ? nullptr : pages[c.current - 'A'];
        EXPECT_EQ(menu->currentPage(), expected) << c.name;
        EXPECT_EQ(menu->pageCount(), c.depth) << c.name;
        // Checks the pages below as well: being on the stack is not enough, only the top page may
        // be visible.
        for (auto* p : pages)
            EXPECT_EQ(p->isShown(), p == expected) << c.name << ": page " << p->entity().name;
    }
}

// Loads a scene, opens a page by its button where the case names one, presses Escape and checks
// the page and the quit request.
TEST_F(MenusTest, EscapeGoesBackAPageAndQuitsFromTheTitle) {
    struct Case {
        const char* name;
        const char* scene;
        const char* open;  // page opened first: "options", "levels" or ""
        bool escapeInTheSameFrame;
        const char* after;  // the page shown after Escape
        bool quits;
    } cases[] = {
        {"on the title page Escape quits", "MainMenu", "", false, "title", true},
        {"on the options page Escape goes back", "MainMenu", "options", false, "title", false},
        {"on the level selection Escape goes back", "MainMenu", "levels", false, "title", false},
        {"the press of the frame a page opens in is spent", "MainMenu", "options", true, "options", false},
        {"the level selection scene goes back to the title", "LevelSelect", "", false, "title", false},
    };
    for (const Case& c : cases) {
        // The request is static and stays set after the first case, which quits.
        Application::ResetQuit();
        TowerDefenseMainMenu* menu = LoadMenu(c.scene);
        ASSERT_NE(menu, nullptr) << c.name;
        // Anything but "title" and "options" gives the level selection, so a misspelt name in the
        // table would be taken for it.
        auto pageNamed = [&](const std::string& n) -> IMainMenuPage* {
            if (n == "title") return menu->titleMenu.get();
            if (n == "options") return menu->optionsMenu.get();
            return menu->levelSelectMenu.get();
        };
        if (*c.open) {
            // Opened by the title page's button, with a real click.
            Entity* button = engine::Engine::instance().Find(
                std::string(c.open) == "options" ? "Options" : "LevelSelect");
            ASSERT_NE(button, nullptr) << c.name;
            const glm::vec2 at = CentreOf(*button->GetComponent<Button>());
            MouseDown(at);
            input().PushMouseMove(at);
            input().PushMouseButton(0, false);
            // Queued behind the mouse release with no frame in between, so the page opens and
            // Escape goes down in one frame. That press must not close the page again.
            if (c.escapeInTheSameFrame) input().PushKey(Key::Escape, true);
            RunFrames(1);
            ASSERT_EQ(menu->currentPage(), pageNamed(c.open)) << c.name;
            if (c.escapeInTheSameFrame) {
                input().PushKey(Key::Escape, false);
                RunFrames(1);
            }
        }
        // The same-frame case has had its press already; a second one here would go back to the
        // title and hide the result.
        if (!c.escapeInTheSameFrame) PressKey(Key::Escape);
        EXPECT_EQ(menu->currentPage(), pageNamed(c.after)) << c.name;
        EXPECT_EQ(Application::quitRequested(), c.quits) << c.name;
    }
}

// Follows one volume from the profile to the slider, then to the mixer, and back to the profile
// when the page closes.
TEST_F(MenusTest, TheOptionsShowTheSavedVolumesApplyAMoveAtOnceAndSaveOnLeaving) {
    LoadWithProfile();
    GameManager* gm = GameManager::instance.get();
    // The order is master, effects, music, as the sliders and the stored music volume below show.
    gm->SetVolumes(0.5f, 0.25f, 1.0f, true);
    TowerDefenseMainMenu* menu = LoadMenu();
    ASSERT_EQ(GameManager::instance.get(), gm);  // the profile outlives the level scene
    menu->ShowOptionsMenu();
    OptionsMenu* options = menu->optionsMenu.get();
    EXPECT_FLOAT_EQ(options->masterSlider->value(), 0.5f);
    EXPECT_FLOAT_EQ(options->sfxSlider->value(), 0.25f);

    // A slider at 0 gives -80 decibels in the mixer at once, while the stored value stays at 1
    // until Escape leaves the page.
    options->musicSlider->SetValue(0.0f);  // as a drag does
    float db = 0;
    ASSERT_TRUE(Audio::mixer().GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -80.0f);
    EXPECT_FLOAT_EQ(gm->dataStore().musicVolume, 1.0f);  // heard, not yet saved

    PressKey(Key::Escape);
    EXPECT_EQ(menu->currentPage(), menu->titleMenu.get());
    EXPECT_FLOAT_EQ(gm->dataStore().musicVolume, 0.0f);

    // Absent sliders read as full volume.
    float master = 0, sfx = 0, music = 0;
    // With the master slider gone its volume falls back to 1, not to the 0.5 shown before. The
    // effects slider is still there and gives its own 0.25.
    options->masterSlider = nullptr;
    options->GetSliderVolumes(master, sfx, music);
    EXPECT_FLOAT_EQ(master, 1.0f);
    EXPECT_FLOAT_EQ(sfx, 0.25f);
}

// A level button made in code: a title, three star images, a button.
Template& TestButton() {
    // The recipe is made once and shared; its body runs for every button made from it, so each
    // gets its own title and stars.
    static Template recipe("TestLevelButton", [](Entity& e) {
        e.AddComponent<UiRect>()->size = {200, 300};
        e.AddComponent<Image>();
        auto* b = e.AddComponent<LevelSelectButton>();
        b->m_Button = e.AddComponent<Button>();
        b->titleDisplay = UiBuild::AddLabel(e, "title", {0.5f, 1}, {0, -20}, {180, 40}, "", 30);
        // The stars sit side by side at x = -50, 0 and 50.
        for (int i = 0; i < 3; ++i)
            b->stars.emplace_back(UiBuild::AddImage(e, "star", {0.5f, 0}, {i * 50.0f - 50, 20},
                                                    {40, 40}, Color{1, 1, 1, 1}));
        // Static, because buttons keep a pointer to it and the star test compares that pointer to
        // see which images are earned.
        static Sprite earned = [] {
            Sprite s;
            s.name = "testStar";
            return s;
        }();
        b->starAchieved = &earned;
    });
    return recipe;
}

// Lists of 0, 1, 2 and 5 levels cover the ends of the row: no button, a button that is first and
// last at once, and neighbours on both sides.
TEST_F(MenusTest, LevelButtonsLeadToTheirNeighboursWhateverTheListsLength) {
    struct Case {
        int levels;
        bool spacer;
    } cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
    for (const Case& c : cases) {
        std::vector<Core::Game::LevelItem> items;
        for (int i = 0; i < c.levels; ++i)
            items.push_back({"l" + std::to_string(i), "第" + std::to_string(i + 1) + "关", "", "Nowhere"});
        Core::Game::LevelList list(items);
        // Filled in by the builder while the scene loads, so they are usable only after
        // LoadWithProfile has returned.
        LevelSelectScreen* screen = nullptr;
        MouseScroll* scroll = nullptr;
        LoadWithProfile([&] {
            Entity* root = UiBuild::Canvas("Select");
            screen = root->AddComponent<LevelSelectScreen>();
            Entity* view = UiBuild::Rect(*root, "view", {0.5f, 0.5f}, {0, 0}, {400, 320});
            auto* sv = view->AddComponent<ScrollView>();
            Entity* row = UiBuild::Rect(*view, "row", {0, 0.5f}, {0, 0}, {400, 300});
            auto* group = row->AddComponent<LayoutGroup>();
            group->fitContent = true;
            sv->content = row->GetComponent<UiRect>();
            sv->vertical = false;
            scroll = view->AddComponent<MouseScroll>();
            // The screen is given its parts while the scene is built, before the frames in which
            // it makes its buttons from the list.
            screen->layout = row;
            screen->mouseScroll = scroll;
            screen->button = &TestButton();
            screen->levels = &list;
            screen->backButton = UiBuild::AddImage(*root, "back", {0, 0}, {0, 0}, {50, 50},
                                                   Color{1, 1, 1, 1})->entity().AddComponent<Button>();
            // The spacer is put in the row before the buttons exist, so the screen has to move it
            // behind them.
            if (c.spacer) screen->rightBuffer = UiBuild::Rect(*row, "spacer", {0.5f, 0.5f}, {0, 0}, {10, 10});
        });
        const auto& buttons = screen->buttons();
        ASSERT_EQ(static_cast<int>(buttons.size()), c.levels);
        for (int i = 0; i < c.levels; ++i) {
            const Navigation& nav = buttons[i]->navigation;
            EXPECT_EQ(nav.mode, Navigation::Mode::Explicit);
            // The first button leads left to the back button, which keeps the way out reachable by
            // keys, and the last one leads nowhere to the right.
            Selectable* left = i == 0 ? static_cast<Selectable*>(screen->backButton.get()) : buttons[i - 1].get();
            Selectable* right = i + 1 < c.levels ? buttons[i + 1].get() : nullptr;
            EXPECT_EQ(nav.selectOnLeft.get(), left) << c.levels << " levels, button " << i;
            EXPECT_EQ(nav.selectOnRight.get(), right) << c.levels << " levels, button " << i;
        }
        if (c.spacer) {
            // The buttons take the sibling places 0 to levels - 1, so the last place has the index
            // levels: 2 for two buttons, 5 for five.
            EXPECT_EQ(screen->rightBuffer->transform().GetSiblingIndex(), c.levels);  // kept last
            EXPECT_TRUE(scroll->hasRightBuffer());
        }
        if (c.levels == 5) {
            // Selecting the third of five buttons scrolls halfway.
            buttons[2]->Select();
            // Button 2 of 0 to 4 is at 2 / 4 = 0.5. A list of one would divide by zero in the same
            // sum, which is why that case is selected below too.
            EXPECT_NEAR(screen->mouseScroll->GetComponent<ScrollView>()->horizontalNormalizedPosition(), 0.5f, 1e-4f);
        }
        // A button of a list of one selects without scrolling anywhere (and without reading past it).
        if (c.levels == 1) buttons[0]->Select();
    }
}

// Three results are compared with three images: 2 stars as earned, 7 cut to 3, and none for a
// level not completed.
TEST_F(MenusTest, AButtonShowsTheStarsEarnedButNeverMoreThanItsImages) {
    Core::Game::LevelList list({{"a", "甲", "", "Nowhere"}, {"b", "乙", "", "Nowhere"}, {"c", "丙", "", "Nowhere"}});
    LoadWithProfile();
    GameManager* gm = GameManager::instance.get();
    // The manager needs the list before CompleteLevel, which looks the level up by its id.
    gm->levelList = &list;
    gm->CompleteLevel("a", 2);
    gm->CompleteLevel("b", 7);  // more than any button draws
    struct Case {
        const char* id;
        int shown;
    } cases[] = {{"a", 2}, {"b", 3}, {"c", 0}};
    for (const Case& c : cases) {
        auto* b = engine::Engine::instance().Instantiate(TestButton())->GetComponent<LevelSelectButton>();
        b->Initialize(list[c.id], nullptr);
        EXPECT_EQ(b->starsShown(), c.shown) << c.id;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b->stars[i]->sprite == b->starAchieved, i < c.shown) << c.id << " star " << i;
        EXPECT_EQ(b->titleDisplay->text, list[c.id].name);
    }
    // A level the profile keeps no results for shows no stars at all.
    gm->levelList = nullptr;
    // Without a list the manager can't know the level. The button then hides its star images,
    // instead of showing them unearned, and doesn't log a warning for it.
    auto* b = engine::Engine::instance().Instantiate(TestButton())->GetComponent<LevelSelectButton>();
    b->Initialize(list["a"], nullptr);
    EXPECT_EQ(b->starsShown(), 0);
    EXPECT_FALSE(b->stars[0]->entity().activeSelf());
    EXPECT_EQ(log->Count(LogLevel::Warning, "Not in level list"), 0);
}

// Ties together names kept in different places: the scenes the pause and end screens load, the
// shipped levels and the scenes registered for the menus.
TEST_F(MenusTest, TheScenesTheMenusNameExistAndTheMapsOpenAsTheSavedLevelReachesThem) {
    content::RegisterMenuScenes();
    LoadWithProfile([] {
        Entity* e = engine::Engine::instance().CreateEntity("menus");
        e->AddComponent<PauseMenu>();
        e->AddComponent<EndGameScreen>();
    });
    auto* pause = engine->FindObjectOfType<PauseMenu>();
    auto* end = engine->FindObjectOfType<EndGameScreen>();
    EXPECT_TRUE(engine->HasScene(pause->levelSelectScene));
    EXPECT_TRUE(engine->HasScene(end->menuSceneName));
    for (const auto& item : content::ShippedLevelList()) {
        EXPECT_FALSE(item.name.empty());
        EXPECT_EQ(item.sceneName, item.id);
    }

    // The second map opens at a saved level of exactly 50; 49 and 50 stand on either side of that
    // limit, and the first map is open from 0.
    struct Case {
        int saved;
        bool second;
    } cases[] = {{0, false}, {49, false}, {50, true}, {600, true}};
    const auto& maps = content::ShippedLevelList();
    ASSERT_EQ(maps.Count(), 2);
    for (const Case& c : cases) {
        EXPECT_TRUE(content::LevelReached(maps[0], c.saved)) << c.saved;
        EXPECT_EQ(content::LevelReached(maps[1], c.saved), c.second) << c.saved;
    }

    // In the selection, a map not reached yet cannot be entered.
    LoadMenu("LevelSelect");
    // Nothing in this test has saved a level number, so only the first of the two maps can be
    // entered.
    auto* screen = engine->FindObjectOfType<LevelSelectScreen>();
    ASSERT_EQ(screen->buttons().size(), 2u);
    EXPECT_TRUE(screen->buttons()[0]->interactable);
    EXPECT_FALSE(screen->buttons()[1]->interactable);
}

// Two refusals are told apart by their log text: "Refusing" for an address that isn't a plain web
// page, and "Link not opened" for a good one in a session that doesn't open links.
TEST_F(MenusTest, LinksOpenOnlyAsWebPagesAndOnlyInAWindowSession) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {content::kAboutUrl, "Link not opened"},
        {"file:///etc/passwd", "Refusing"},
        {"javascript:alert(1)", "Refusing"},
        {"https://example.org/a b", "Refusing"},
        {"https://example.org/;rm -rf ~", "Refusing"},
        {"", "Refusing"},
    };
    auto* opener = canvas->AddComponent<UrlOpen>();
    for (const Case& c : cases) {
        // The log grows over the cases and several share one text, so the count is compared with
        // the one just before the call.
        const int before = log->Count(c.logged);
        EXPECT_FALSE(opener->OpenUrl(c.url)) << c.url;
        EXPECT_EQ(log->Count(c.logged), before + 1) << c.url;
    }
    // Even where links open, anything but a web page is refused before any program starts.
    Application::SetOpensLinks(true);
    // The permission is on now, so the address check alone has to stop these two. The second
    // starts with a dash, which a program could take for an option.
    EXPECT_FALSE(opener->OpenUrl("ftp://example.org/x"));
    EXPECT_FALSE(opener->OpenUrl("-help"));
}

// The button is made twice at the same place. Without a mouse it hides itself within a frame, so
// the click of the second pass meets only the new one.
TEST_F(MenusTest, TheExitButtonQuitsWhereThereIsAMouseAndHidesOnAPhone) {
    for (bool mouse : {false, true}) {
        Application::ResetQuit();
        // Set before the button is added, because the button decides by it whether to stay.
        input().mousePresent = mouse;
        Button* b = UiBuild::AddImage(*canvas, "exit", {0.5f, 0.5f}, {0, 0}, {200, 100},
                                      Color{1, 1, 1, 1})
                        ->entity()
                        .AddComponent<Button>();
        b->entity().AddComponent<ExitButton>();
        RunFrames(1);
        EXPECT_EQ(b->entity().activeSelf(), mouse);
        if (mouse) {
            Click(CentreOf(*b));
            EXPECT_TRUE(Application::quitRequested());
        }
    }
}

// The overlay needs two things at once, no hint card on the screen and a level that is spawning
// enemies. The steps go through the four combinations.
TEST_F(MenusTest, TheGoalOverlayWaitsForTheGuidesHintCards) {
    content::RegisterPresentation();
    Prefs().SetInt("m_level", 0);
    Entity* card = nullptr;
    LoadWithProfile([&] {
        // One hint card of the guide, registered with the profile as the main screen does.
        Entity* root = UiBuild::Canvas("Main");
        card = UiBuild::Rect(*root, "GuideStep0", {0.5f, 0.5f}, {0, 0}, {100, 100});
        // The guide knows the card through this list, and the manager's IsGuideStepShown follows
        // whether the card is active.
        root->AddComponent<guide>()->m_guideObjList.emplace_back(card);
        content::BuildBattleHud();
    });
    auto* goal = engine->FindObjectOfType<GuideGoalOverlay>();
    ASSERT_NE(goal, nullptr);
    auto& level = *TowerDefense::Level::LevelManager::instance.get();
    struct Step {
        bool cardShown;
        TowerDefense::Level::LevelState state;
        bool overlayShown;
    } steps[] = {
        {true, TowerDefense::Level::LevelState::Building, false},
        {true, TowerDefense::Level::LevelState::SpawningEnemies, false},  // the card first
        {false, TowerDefense::Level::LevelState::Building, false},        // no fight yet
        {false, TowerDefense::Level::LevelState::SpawningEnemies, true},
    };
    for (const Step& s : steps) {
        card->SetActive(s.cardShown);
        // The state is set anew before the one frame that reads it, so the level has little time
        // to change it; the failure text prints the state found afterwards.
        level.levelState = s.state;  // as the level would be; its own flow is not under test
        RunFrames(1);
        EXPECT_EQ(goal->shown(), s.overlayShown) << s.cardShown << " " << static_cast<int>(s.state) << " now " << static_cast<int>(level.levelState);
        EXPECT_EQ(GameManager::instance->IsGuideStepShown(), s.cardShown);
    }
    // Both conditions still hold after the press, so the overlay staying hidden shows that it
    // remembers being dismissed.
    goal->okButton->Press();
    RunFrames(2);
    EXPECT_FALSE(goal->shown());
}

// Either first press of a two-step button shows its confirm button: the five buttons then
// still fit on the pause panel.
TEST_F(MenusTest, ThePauseMenusButtonsStayOnItsPanelWhileAConfirmIsShown) {
    // The panel's boxes are real only with the whole interface built, hence the full battle scene.
    PauseMenu* menu = LoadBattleHud();
    ASSERT_NE(menu, nullptr);
    menu->OpenPauseMenu();
    RunFrames(1);
    Entity* panel = engine->Find("PausePanel");
    Entity* buttons = engine->Find("PauseButtons");
    ASSERT_TRUE(panel && buttons);
    // As in a level of the game, whose list has the scene, level selection is offered; and
    // what the first press of each two-step button shows (the press needs that list's item).
    menu->levelSelectButton->entity().SetActive(true);
    // Shows one confirm button at a time, as a first press would, and measures the layout anew
    // each time.
    for (Button* confirm : {menu->restartConfirmButton.get(), menu->levelSelectConfirmButton.get()}) {
        ASSERT_NE(confirm, nullptr);
        confirm->entity().SetActive(true);
        ui().EnsureLayout();
        const UiBox box = panel->GetComponent<UiRect>()->screenBox();
        int shown = 0;
        for (const auto& child : buttons->children()) {
            // A hidden child takes no part in what the player sees, so its box is not measured.
            if (!child->activeSelf()) continue;
            ++shown;
            const UiBox b = child->GetComponent<UiRect>()->screenBox();
            SCOPED_TRACE(child->name);
            EXPECT_GE(b.y, box.y);
            EXPECT_LE(b.y + b.height, box.y + box.height);
        }
        // Guards the loop itself: with fewer buttons active the bounds would hold without having
        // tested the fullest panel.
        EXPECT_EQ(shown, 5);
        confirm->entity().SetActive(false);
    }
}

// The title band keeps its own faint colour through every close and withdrawn press: made
// opaque, it hid the white title of the next pause.
TEST_F(MenusTest, ThePauseMenusTitleBandComesBackInItsOwnColour) {
    PauseMenu* menu = LoadBattleHud();
    ASSERT_NE(menu, nullptr);
    Image* band = menu->topPanel.get();
    ASSERT_NE(band, nullptr);
    // Taken by value before the menu opens, so later changes to the band don't change what it is
    // compared with.
    const Color own = band->color;
    ASSERT_LT(own.a, 0.5f);
    menu->OpenPauseMenu();
    // The first press asks for confirmation and gives the band the disabled colour; the same press
    // again withdraws the question and brings the own colour back.
    menu->RestartPressed();
    EXPECT_EQ(band->color.a, menu->topPanelDisabledColor.a);
    menu->RestartPressed();  // withdrawn
    EXPECT_EQ(band->color.a, own.a);
    menu->LevelSelectPressed();
    // Closes with the level selection question still open, the other way out of the disabled
    // colour. Red is checked as well, so that a restored alpha on a wrong colour doesn't pass.
    menu->ClosePauseMenu();
    EXPECT_EQ(band->color.a, own.a);
    EXPECT_EQ(band->color.r, own.r);
}

}  // namespace
