#include "ui/meta/RewardUI.h"
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "agents/Agent.h"
#include "agents/Node.h"
#include "content/LevelCore.h"
#include "content/MainScreen.h"
#include "level/LevelManager.h"
#include "level/LevelWaveData.h"
#include "level/WaveManager.h"
#include "platform/core/resources.h"
#include "platform/persistence/persistence.h"
#include "platform/persistence/preferences_store.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"
#include "tests/support/game_run.h"
#include "ui/level/GameUI.h"
#include "ui/level/TowerLevelU.h"
#include "ui/meta/Example.h"
#include "ui/meta/MainUI.h"
#include "ui/meta/TowerScreens.h"

using namespace TowerDefense;
using Level::LevelState;

namespace {

class LevelsTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        content::RegisterScenes(*engine);
    }
    std::vector<Agents::Agent*> LiveAgents() const {
        std::vector<Agents::Agent*> out;
        engine->ForEachEntity([&](engine::Entity& e) {
            if (e.activeInHierarchy())
                if (auto* a = e.GetComponent<Agents::Agent>()) out.push_back(a);
        });
        return out;
    }
    // Runs until the condition holds or the time is up; answers whether it held.
    template <typename F>
    bool RunUntil(F condition, double seconds) {
        const double end = engine->time() + seconds;
        while (engine->time() < end) {
            if (condition()) return true;
            RunFrames(1);
        }
        return condition();
    }
};

TEST_F(LevelsTest, TheShippedWaveTableCoversEveryLevelWithKnownAgentsAndRoutes) {
    const auto text = engine::Resources::LoadText("data/levelwavedata");
    ASSERT_TRUE(text);
    std::map<int, Level::LevelWaveData> table;
    Level::ParseLevelWaveData(*text, table);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "data/levelwavedata"), 0);
    ASSERT_EQ(table.size(), 1000u);
    const std::set<std::string> agents = {"Walker", "Runner", "Brute"};
    int previousCount = 0;
    for (int id = 0; id < 1000; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(table.count(id));
        const Level::LevelWaveData& r = table.at(id);
        EXPECT_EQ(r.isFixedReward, id % 10 == 9 ? 1 : 0);
        ASSERT_GT(r.AgentNum1, 0);
        EXPECT_TRUE(agents.count(r.AgentName1));
        EXPECT_GT(r.hp1, 0);
        EXPECT_GT(r.speed1, 0);
        EXPECT_TRUE(r.RouteIndex1 == 0 || r.RouteIndex1 == 1);
        if (r.AgentNum2 > 0) {
            EXPECT_TRUE(agents.count(r.AgentName2));
            EXPECT_GT(r.hp2, 0);
            EXPECT_TRUE(r.RouteIndex2 == 0 || r.RouteIndex2 == 1);
        }
        if (!r.isFixedReward) {
            EXPECT_GE(r.AgentNum1, previousCount);
            previousCount = r.AgentNum1;
        }
    }
}

TEST_F(LevelsTest, AgentsWalkLevel1ToTheHomeBaseAndTheLevelIsLostAndResumed) {
    engine::Prefs().SetInt("m_level", 0);
    engine->LoadScene("SampleScene");
    ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "Level1"; }, 2.5));
    ASSERT_TRUE(RunUntil([&] { return !LiveAgents().empty(); }, 5.0));

    // Spawned at a point of a start node's area (2 either side of the node).
    Agents::Agent* first = LiveAgents().front();
    const glm::vec3 at = first->transform().position();
    EXPECT_NEAR(std::abs(at.x), 18.0f, 2.05f);
    EXPECT_NEAR(at.z, 34.0f, 2.05f);

    Level::LevelManager* level = Level::LevelManager::instance.get();
    std::vector<LevelState> states;
    auto sub1 =
        level->levelStateChanged.Subscribe([&](LevelState, LevelState s) { states.push_back(s); });
    std::set<std::string> visited;
    const bool lost = RunUntil(
        [&] {
            for (Agents::Agent* a : LiveAgents())
                if (a->m_CurrentNode) visited.insert(a->m_CurrentNode->entity().name);
            return level->levelState == LevelState::Lose;
        },
        60.0);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(visited.count("Node Crossing"));
    EXPECT_TRUE(visited.count("Node Home"));
    EXPECT_TRUE(LiveAgents().empty());
    RunSeconds(3.1);
    EXPECT_EQ(states.back(), LevelState::SpawningEnemies);
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 0);  // 0 stays 0
}

TEST_F(LevelsTest, WinningTheLastLevelOfLevel1OpensLevel2ThroughTheLoadingScreen) {
    engine::Prefs().SetInt("m_level", 49);
    engine->LoadScene("SampleScene");
    ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "Level1"; }, 2.5));
    GameManager* profile = GameManager::instance.get();
    Level::WaveManager* waves = Level::LevelManager::instance->waveManager.get();

    // Every agent of the boss row dies as soon as it appears.
    const bool won = RunUntil(
        [&] {
            for (Agents::Agent* a : LiveAgents()) a->Kill();
            return engine::Prefs().GetInt("m_level", -1) == 50;
        },
        30.0);
    ASSERT_TRUE(won);
    EXPECT_EQ(waves->m_CurrentIndex, 50);
    EXPECT_EQ(engine->activeSceneName(), "Level1");

    // The boss row's rewards open the reward popup; the player takes them.
    const double shownAt = engine->time() + 2.1;
    bool taken = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            auto* popup = TowerDefense::UI::RewardUI::instance.get();
            if (!taken && popup && engine->time() >= shownAt) {
                taken = true;
                popup->OnBtn();
            }
            return engine->activeSceneName() == "Level2";
        },
        12.0))
        << "popup " << TowerDefense::UI::RewardUI::instanceExists() << " lines "
        << GameManager::instance->RewardDataList.size();
    // The profile came along; the new scene's waves start from the saved level number.
    EXPECT_EQ(GameManager::instance.get(), profile);
    ASSERT_TRUE(RunUntil(
        [&] {
            auto* lm = Level::LevelManager::instance.get();
            return lm && lm->levelState == LevelState::SpawningEnemies;
        },
        3.0));
    EXPECT_EQ(Level::LevelManager::instance->waveManager->m_CurrentIndex, 50);
    EXPECT_EQ(Level::LevelManager::instance->waveManager->waves[0]->levelWaveData.id, 50);
}

// A bench tower's level is all that tells it from another of its kind, so its label must not
// sit under the purchase panel that covers the bottom of the field; nor may the bench slots
// themselves, on the wider second map (seen from further away) as on the first.
TEST_F(LevelsTest, EveryAreasLevelLabelAndTheBenchStayClearOfThePurchasePanel) {
    for (const auto& [level, scene] : {std::pair{3, "Level1"}, std::pair{55, "Level2"}}) {
        SCOPED_TRACE(scene);
        engine::Screen::SetSize(540, 960);
        engine::Prefs().SetInt("m_level", level);
        engine->LoadScene("SampleScene");
        ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == scene; }, 2.5));
        RunSeconds(3);  // the camera settles after the intro
        engine::Entity* console = engine->Find("Console");
        ASSERT_TRUE(console);
        const engine::UiBox panel = console->GetComponent<engine::UiRect>()->screenBox();
        ASSERT_GT(panel.height, 0);
        // The label's text reaches about half its height either side of its point.
        const engine::UiBox covered{panel.x, panel.y - 10, panel.width, panel.height + 20};
        const engine::Camera* camera = engine::Camera::main();
        ASSERT_TRUE(camera);
        const UI::GameUI* ui = UI::GameUI::instance.get();
        ASSERT_TRUE(ui);
        ASSERT_EQ(ui->mTowerLevelUList.size(), ui->m_PlacementAreaList.size());
        int benchLabels = 0;
        for (size_t i = 0; i < ui->mTowerLevelUList.size(); ++i) {
            SCOPED_TRACE(i);
            const UI::TowerLevelU* label = ui->mTowerLevelUList[i].get();
            ASSERT_TRUE(label);
            const glm::vec3 at = camera->WorldToScreenPoint(label->transform().position());
            EXPECT_GE(at.y, 0);
            EXPECT_LE(at.y, 960);
            EXPECT_FALSE(covered.Contains({at.x, at.y})) << at.x << ", " << at.y;
            using Towers::Placement::TowePlacementStatus;
            const TowePlacementStatus status = ui->m_PlacementAreaList[i]->GetTowePlacementStatus();
            if (status == TowePlacementStatus::ready || status == TowePlacementStatus::Close) {
                ++benchLabels;
                // The slot's near edge (its slots are 3 deep) shows above the panel (screen
                // points count up from the bottom).
                const glm::vec3 slot = ui->m_PlacementAreaList[i]->areaTransform().position();
                const glm::vec3 edge = camera->WorldToScreenPoint(slot - glm::vec3(0, 0, 1.5f));
                EXPECT_GT(edge.y, panel.y + panel.height)
                    << "bench slot " << i << " reaches " << edge.y;
            }
        }
        EXPECT_EQ(benchLabels, 10);
    }
}

// The guide's cards over the tower hub leave its tower entries in sight: the cards that
// speak of the towers must not lie on them.
TEST_F(LevelsTest, TheGuidesHubCardsLeaveTheTowerEntriesInSight) {
    content::EnableGuide(true);
    engine::Prefs().SetInt("m_level", 3);
    engine->LoadScene("SampleScene");
    ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "Level1"; }, 2.5));
    RunSeconds(3);
    UI::MainUI* main = UI::MainUI::Find();
    ASSERT_TRUE(main);
    main->OpenTowerUI();
    RunFrames(1);
    std::vector<engine::UiBox> entries;
    engine->ForEachEntity([&](engine::Entity& e) {
        if (e.activeInHierarchy() && e.GetComponent<UI::TowerItem>())
            entries.push_back(e.GetComponent<engine::UiRect>()->screenBox());
    });
    ASSERT_EQ(entries.size(), 7u);  // the city, the jobs and five towers
    const UI::guide* g = engine->FindObjectOfType<UI::guide>();
    ASSERT_TRUE(g);
    for (int k : {7, 8, 10, 11}) {
        SCOPED_TRACE(k);
        engine::Entity* card = g->m_guideObjList[static_cast<size_t>(k)].get();
        ASSERT_TRUE(card);
        card->SetActive(true);
        RunFrames(1);
        const engine::UiBox c = card->GetComponent<engine::UiRect>()->screenBox();
        for (const engine::UiBox& e : entries) {
            const bool apart = c.x + c.width <= e.x || e.x + e.width <= c.x ||
                               c.y + c.height <= e.y || e.y + e.height <= c.y;
            EXPECT_TRUE(apart) << c.y << " " << e.y;
        }
        card->SetActive(false);
    }
    content::EnableGuide(false);
}

TEST(HeadlessLevels, ReportsEachLevelOutcomeAndTheTotals) {
    mergetd::test::TempDir dir;
    const mergetd::test::HeadlessRun run =
        mergetd::test::RunHeadless("--levels 2 --start-level 6", dir);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    const int expectedLevels[] = {6, 5};
    for (int i = 0; i < 2; ++i) {
        const nlohmann::json& l = run.lines[i];
        EXPECT_EQ(l["level"], expectedLevels[i]);
        EXPECT_EQ(l["scene"], "Level1");
        EXPECT_EQ(l["outcome"], "lose");
        EXPECT_GT(l["agents_spawned"].get<int>(), 0);
        EXPECT_EQ(l["agents_killed"], 0);
        EXPECT_GT(l["game_seconds"].get<double>(), 5.0);
    }
    const nlohmann::json& totals = run.lines[2];
    EXPECT_EQ(totals["event"], "totals");
    // Each loss was shown to the player as a banner at the moment it happened.
    ASSERT_EQ(run.banners.size(), 2u);
    EXPECT_EQ(run.banners[0]["text"], "失败");
    EXPECT_EQ(run.banners[0]["t"], run.lines[0]["t"]);
    EXPECT_EQ(totals["levels"], 2);
    EXPECT_EQ(totals["losses"], 2);
    EXPECT_EQ(totals["agents_spawned"], run.lines[0]["agents_spawned"].get<int>() +
                                            run.lines[1]["agents_spawned"].get<int>());

    // A start level of the second range opens the second level scene.
    mergetd::test::TempDir other;
    const mergetd::test::HeadlessRun far =
        mergetd::test::RunHeadless("--levels 1 --start-level 60", other);
    ASSERT_EQ(far.status, 0);
    ASSERT_EQ(far.lines.size(), 2u);
    EXPECT_EQ(far.lines[0]["scene"], "Level2");
    EXPECT_EQ(far.lines[0]["level"], 60);
}

}  // namespace

namespace {

// A profile coming back after a while opens the offline-income dialog, which holds the game
// paused until it is closed; with nobody to tap, headless play takes the plain income and
// plays its levels (it used to wait for ever).
TEST(HeadlessLevels, OfflineIncomeIsTakenByItselfAndTheLevelsArePlayed) {
    mergetd::test::TempDir dir;
    ASSERT_EQ(mergetd::test::RunHeadless("--frames 2", dir).status, 0);
    const auto prefsFile = dir.path() / "data" / "prefs.sqlite";
    {
        engine::PreferencesStore prefs(prefsFile);
        prefs.SetString("OffLineTime", std::to_string(std::time(nullptr) - 3600));
    }
    const std::string report = (dir.path() / "report.jsonl").string();
    const std::string command = "timeout 120 " + std::string(MERGETD_BINARY) +
                                " --headless --seed 5 --levels 1 --start-level 6 --data-dir " +
                                (dir.path() / "data").string() + " --report " + report +
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<nlohmann::json> lines = mergetd::test::ReadReport(report);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["event"], "totals");
    EXPECT_EQ(lines.back()["levels"], 1);
}

}  // namespace

namespace {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Game speed runs more game frames per shown frame, never longer ones, so a seeded run's
// report does not depend on it.
TEST(HeadlessSpeed, ReportsAreByteIdenticalAtEverySpeed) {
    for (const char* mode : {"--seconds 25", "--levels 2"}) {
        std::string reports[3];
        const char* speeds[] = {"1", "2", "4"};
        for (int i = 0; i < 3; ++i) {
            mergetd::test::TempDir dir;
            const mergetd::test::HeadlessRun run =
                mergetd::test::RunHeadless(std::string(mode) + " --speed " + speeds[i], dir);
            ASSERT_EQ(run.status, 0) << mode << " --speed " << speeds[i];
            reports[i] = ReadFile(dir.path() / "report.jsonl");
            ASSERT_FALSE(reports[i].empty());
        }
        EXPECT_EQ(reports[0], reports[1]) << mode;
        EXPECT_EQ(reports[0], reports[2]) << mode;
    }
}

}  // namespace
