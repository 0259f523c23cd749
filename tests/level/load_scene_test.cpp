/*
 * Checks how a level number becomes a scene, how the loading screen behaves while that scene
 * loads, how volumes reach the mixer, and how SceneLoader and the read-only LevelList answer. The
 * fixture registers three tiny scenes that hold nothing but a loading screen and count how often
 * they are built, which lets a test tell one load from two. Loads started by the loading screen
 * finish only as engine time passes, so those tests run seconds before looking at the active
 * scene. Saved levels are written to Prefs before the first scene is loaded, because that scene
 * reads them.
 */
#include <string>
#include <vector>

#include "level/LevelList.h"
#include "level/LoadScene.h"
#include "platform/audio/audio.h"
#include "platform/persistence/persistence.h"
#include "tests/support/fixture.h"

namespace {

class LoadSceneTest : public mergetd::test::EngineTest {
protected:
    // Scenes "SampleScene" (an active loading screen), "Level1" and "Level2" (an inactive one
    // each, as the level scenes have it); every load is counted.
    void RegisterScenes() {
        auto screen = [this](bool active) {
            engine::Entity* e = engine::Engine::instance().CreateEntity("LoadingScreen");
            // Switched off before the component is added, so the loading screen of a level scene
            // stays idle until StartLoad activates it.
            if (!active) e->SetActive(false);
            // The position of a range picks the scene: the first belongs to "Level1", the second
            // to "Level2".
            e->AddComponent<LoadScene>()->m_zsLevelInterval = {"0-9", "10-19"};
            ++builds;
        };
        engine->RegisterScene("SampleScene", [screen](engine::Scene&) { screen(true); });
        engine->RegisterScene("Level1", [screen](engine::Scene&) { screen(false); });
        engine->RegisterScene("Level2", [screen](engine::Scene&) { screen(false); });
    }
    // Searches the whole engine and returns null when there is no loading screen; if there are
    // several, the last one visited wins.
    LoadScene* Screen() {
        LoadScene* found = nullptr;
        engine->ForEachEntity([&](engine::Entity& e) {
            if (auto* l = e.GetComponent<LoadScene>()) found = l;
        });
        return found;
    }
    int builds = 0;
};

TEST_F(LoadSceneTest, LevelNumbersMapToTheSceneOfTheirRange) {
    auto* screen = engine->CreateEntity("Screen")->AddComponent<LoadScene>();
    screen->m_zsLevelInterval = {"0-9", "10-19"};
    // The texts are parsed only here, so it has to be called again after they change.
    screen->RebuildLevelIntervals();
    // Both ends of a range belong to it: 9 is still in the first, 10 already in the second.
    EXPECT_EQ(screen->GetLevelString(9), "Level1");
    EXPECT_EQ(screen->GetLevelString(10), "Level2");
    EXPECT_EQ(screen->GetLevelString(19), "Level2");
    EXPECT_EQ(screen->GetLevelString(25), "Level1");  // outside every range

    // A text that does not split in two is skipped and the later ranges move up a scene;
    // two parts that are not numbers are skipped too, with an error.
    screen->m_zsLevelInterval = {"0-9", "10", "x-y", "10-19"};
    screen->RebuildLevelIntervals();
    ASSERT_EQ(screen->m_LevelInterval.size(), 2u);
    // "10-19" stands fourth in the list but is the second range to survive parsing, so it leads to
    // the second scene.
    EXPECT_EQ(screen->GetLevelString(15), "Level2");
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "'x-y'"), 1);
}

TEST_F(LoadSceneTest, TheLoadingScreenStaysAtLeastItsMinimumTime) {
    RegisterScenes();
    engine->LoadScene("Level1");
    LoadScene* screen = Screen();
    ASSERT_FALSE(screen->entity().activeSelf());

    EXPECT_FALSE(screen->StartLoad(3));  // the active scene's own range: nothing happens
    EXPECT_FALSE(screen->entity().activeSelf());
    EXPECT_EQ(screen->AsyncOp, nullptr);

    ASSERT_TRUE(screen->StartLoad(12));
    EXPECT_TRUE(screen->entity().activeSelf());
    EXPECT_TRUE(screen->StartLoad(12));  // asking again while loading starts nothing more
    RunSeconds(0.5);
    // The operation waits at 0.9 until the switch is allowed, while loadPro already shows a full
    // bar.
    EXPECT_FLOAT_EQ(screen->AsyncOp->progress(), 0.9f);  // ready long since
    EXPECT_FLOAT_EQ(screen->loadPro, 1.0f);
    // After 1.7 s in all the old scene is still active, after 1.9 s the new one is; the minimum
    // time ends between the two.
    RunSeconds(1.2);
    EXPECT_EQ(engine->activeSceneName(), "Level1");
    RunSeconds(0.2);
    EXPECT_EQ(engine->activeSceneName(), "Level2");
    // One build for Level1 and one for Level2: the repeated StartLoad caused no extra load.
    EXPECT_EQ(builds, 2);
}

TEST_F(LoadSceneTest, TheFirstSceneOpensTheSceneOfTheSavedLevel) {
    RegisterScenes();
    struct Case {
        int saved;
        const char* scene;
    };
    // 12 lies in the second range and 4 in the first; -3 lies in neither and falls back to
    // "Level1".
    for (const Case c : {Case{12, "Level2"}, Case{-3, "Level1"}, Case{4, "Level1"}}) {
        engine::Prefs().SetInt("m_level", c.saved);
        engine->LoadScene("SampleScene");
        // Longer than the minimum time of the loading screen, so the switch has happened by now.
        RunSeconds(2.0);
        EXPECT_EQ(engine->activeSceneName(), c.scene) << c.saved;
    }
    engine::Prefs().DeleteKey("m_level");
    engine->LoadScene("SampleScene");
    RunSeconds(2.0);
    EXPECT_EQ(engine->activeSceneName(), "Level1");
}

TEST_F(LoadSceneTest, VolumesGoToTheMixerInDecibels) {
    // Silence has no finite logarithm, so 0 maps to a floor of -80 dB. Full volume maps to 0 dB.
    EXPECT_FLOAT_EQ(LoadScene::LogarithmicDbTransform(0.0f), -80.0f);
    EXPECT_NEAR(LoadScene::LogarithmicDbTransform(1.0f), 0.0f, 1e-4f);

    engine::AudioMixer mixer;
    mixer.AddGroup("Music");
    mixer.Expose("MusicVolume", "Music");
    auto* screen = engine->CreateEntity("Screen")->AddComponent<LoadScene>();
    screen->SetVolumes(1, 1, 0.5f, false);  // no mixer: nothing to do
    screen->gameMixer = &mixer;
    screen->musicVolumeParameter = "MusicVolume";
    screen->SetVolumes(1, 1, 3.0f, false);
    // Starts at a value other than the expected 0, so a read that changed nothing would fail the
    // check.
    float db = -1;
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, 0.0f, 1e-4f);  // clamped to 1
}

TEST_F(LoadSceneTest, SceneLoaderLoadsByNameOrReloadsTheCurrentScene) {
    RegisterScenes();
    engine->LoadScene("Level1");
    auto* loader = engine->CreateEntity("Button")->AddComponent<SceneLoader>();
    EXPECT_EQ(loader->sceneToLoadName, "LevelSelect");
    loader->LoadScene();  // not a scene of this game: an error, and the scene stays
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "'LevelSelect'"), 1);
    EXPECT_EQ(engine->activeSceneName(), "Level1");

    loader->sceneToLoadName = "Level2";
    loader->LoadScene();
    EXPECT_EQ(engine->activeSceneName(), "Level2");
    const int before = builds;
    // The first button belonged to the scene that was just replaced, so a new one is needed in the
    // current scene.
    loader = engine->CreateEntity("Button")->AddComponent<SceneLoader>();
    loader->RestartCurrentScene();
    EXPECT_EQ(engine->activeSceneName(), "Level2");
    // The scene name is the same before and after a restart; only the build count shows that it
    // was loaded again.
    EXPECT_EQ(builds, before + 1);
}

TEST(LevelListTest, LooksUpByPositionIdAndSceneAndRefusesChanges) {
    using Core::Game::LevelItem;
    const Core::Game::LevelList list({{"a", "A", "", "Level1"},
                                      {},
                                      {"b", "B", "", "Level2"},
                                      {"c", "C", "", "Level1"}});
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list["b"].name, "B");
    // Compares addresses, so a copy or the later entry with the same scene would fail.
    EXPECT_EQ(list.GetLevelByScene("Level1"), &list[0]);  // the first of two
    EXPECT_EQ(list.GetLevelByScene("Level2"), &list[2]);
    EXPECT_EQ(list.GetLevelByScene(""), nullptr);  // the empty entry is skipped
    EXPECT_EQ(list.IndexOf(list[3]), 3);
    EXPECT_EQ(list.IndexOf(LevelItem{}), -1);
    LevelItem found;
    EXPECT_TRUE(list.TryGetValue("c", found));
    EXPECT_EQ(found.name, "C");
    EXPECT_FALSE(list.ContainsKey("z"));

    Core::Game::LevelList copy = list;
    // Caught by hand because the message matters as well as the type; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        copy.Add(list[0]);
        ADD_FAILURE() << "the list took a new item";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Level List is read only");
    }
    EXPECT_THROW(copy.RemoveAt(0), std::logic_error);
    EXPECT_THROW(copy.Clear(), std::logic_error);
    // The refused calls must leave all four entries in place.
    EXPECT_EQ(copy.Count(), 4);
}

}  // namespace
