/*
 * Runs the game headless on a fixed clock of 1/60 second per frame and reports events as stamped
 * text on standard output and, when a report file is open, as one JSON record per line.
 * RunHeadless registers the content and hooks up the listeners, then either hands over to
 * RunLevels or loads one scene and plays it for a set length. LevelWatcher moves its subscriptions
 * along as level managers come and go. The exit code is 1 when the report file cannot be opened, 2
 * for an unknown scene and 0 after a single-scene run.
 */
#include "app/Headless.h"

#include <cstdio>
#include <iostream>

#include "app/AutoBuild.h"
#include "app/Session.h"
#include "content/TowerPanels.h"
#include "content/LevelCore.h"
#include "content/MainScreen.h"
#include "content/Presentation.h"
#include "content/Weapons.h"
#include "level/LevelManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "ui/level/HudEvents.h"

namespace app {

using TowerDefense::Level::LevelManager;
using TowerDefense::Level::LevelState;
using TowerDefense::Level::LevelStateName;

Report::Report(const std::string& file) {
    if (file.empty()) return;
    // An existing file is emptied. A failed open is only recorded here; RunHeadless asks ok() and
    // stops before it creates the engine.
    m_File.open(file, std::ios::out | std::ios::trunc);
    m_Ok = static_cast<bool>(m_File);
    m_ToFile = m_Ok;
}

void Report::Emit(const std::string& line, nlohmann::json record) {
    char stamp[32];
    // The clock can be read only while an engine exists; before and after that the stamp shows
    // 0.00.
    std::snprintf(stamp, sizeof stamp, "[%8.2fs] ",
                  engine::Engine::exists() ? engine::Time::time() : 0.0);
    std::cout << stamp << line << '\n';
    if (m_ToFile) {
        m_File << record.dump() << '\n';
        // Flushed per record, so a run that ends early still leaves the records written so far.
        m_File.flush();
    }
}

// Follows whichever level manager is current (scenes come and go) and reports what changes.
class LevelWatcher : public engine::Component {
public:
    Report* report = nullptr;

    void OnTick() override { Attach(); }
    void OnLateTick() override { Attach(); }

    // Called from both tick hooks and once directly after the scene load. A manager that is
    // already attached returns at once, so its opening line is not reported twice.
    void Attach() {
        LevelManager* lm = LevelManager::instance.get();
        if (lm == m_Level.get()) return;
        m_Level = lm;
        // The old subscriptions go before the null check, so the watcher is fully detached between
        // levels.
        m_StateSub.Reset();
        m_GoldSub.Reset();
        if (!lm) return;
        m_StateSub = lm->levelStateChanged.Subscribe(this, &LevelWatcher::OnState);
        if (lm->currency)
            m_GoldSub = lm->currency->currencyChanged.Subscribe(this, &LevelWatcher::OnGold);
        const std::string scene = engine::Engine::instance().activeSceneName();
        // This amount is the baseline for the first change OnGold reports.
        m_LastGold = lm->currency ? lm->currency->currentCurrency : 0;
        report->Emit("scene " + scene + ": level state " + LevelStateName(lm->levelState) +
                         ", gold " + std::to_string(m_LastGold),
                     {{"t", engine::Time::time()},
                      {"event", "level"},
                      {"scene", scene},
                      {"state", LevelStateName(lm->levelState)},
                      {"gold", m_LastGold}});
    }

    void OnState(LevelState from, LevelState to) {
        report->Emit(
            std::string("level state ") + LevelStateName(from) + " -> " + LevelStateName(to),
            {{"t", engine::Time::time()},
             {"event", "state"},
             {"from", LevelStateName(from)},
             {"to", LevelStateName(to)}});
    }

    void OnGold() {
        LevelManager* lm = m_Level.get();
        if (!lm || !lm->currency) return;
        const int gold = lm->currency->currentCurrency;
        // Two ints at opposite ends differ by more than an int holds.
        const long long change = static_cast<long long>(gold) - m_LastGold;
        // The change counts from the last reported amount: 40 to 55 prints "gold 55 (+15)". A loss
        // brings its own minus sign, so only zero and gains get a plus.
        report->Emit(
            "gold " + std::to_string(gold) + " (" + (change >= 0 ? "+" : "") +
                std::to_string(change) + ")",
            {{"t", engine::Time::time()}, {"event", "gold"}, {"gold", gold}, {"change", change}});
        m_LastGold = gold;
    }

private:
    engine::Ref<LevelManager> m_Level;
    engine::Subscription m_StateSub, m_GoldSub;
    int m_LastGold = 0;
};

LevelWatcher* WatchLevels(Report& report, engine::Engine& eng) {
    engine::Entity* watcherEntity = eng.CreateEntity("HeadlessReport");
    watcherEntity->DontDestroyOnLoad();
    auto* watcher = watcherEntity->AddComponent<LevelWatcher>();
    // Attach uses the pointer without a check, so it must be set before the first tick.
    watcher->report = &report;
    return watcher;
}

int RunHeadless(const Options& options) {
    // Declared before the engine and so destroyed after it: the watcher and the build driver hold
    // pointers to this report.
    Report report(options.reportFile);
    if (!report.ok()) {
        std::cerr << "mergetd: cannot write the report file '" << options.reportFile << "'\n";
        return 1;
    }
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    eng.SetGameSpeed(options.speed);
    // The interface is built headless too (scripted checks press its widgets): its sprites
    // must be known.
    content::RegisterPresentation();
    content::EnableDemoWeapons(options.demoWeapons);
    content::EnableDeveloperTools(options.developer);
    content::RegisterScenes(eng);
    // What the battle's interface shows the player goes into the report as it shows.
    auto bannerSub =
        TowerDefense::UI::HudEvents::bannerShown().Subscribe([&](const std::string& text) {
            report.Emit("banner " + text,
                        {{"t", engine::Time::time()}, {"event", "banner"}, {"text", text}});
        });
    auto endSub = TowerDefense::UI::HudEvents::endScreenShown().Subscribe([&](bool won, int stars) {
        report.Emit(std::string("end screen: ") + (won ? "win" : "lose") + ", " +
                        std::to_string(stars) + " stars",
                    {{"t", engine::Time::time()},
                     {"event", "end"},
                     {"result", won ? "win" : "lose"},
                     {"stars", stars}});
    });
    // This has to follow RegisterScenes, which makes the names known. An empty name passes, since
    // it later means the first scene.
    if (!options.scene.empty() && !eng.HasScene(options.scene)) {
        std::cerr << "mergetd: no scene named '" << options.scene << "'\n";
        return 2;
    }
    if (options.autoBuild) StartAutoBuild(eng, MakeGreedyBuilder(), &report);
    if (options.grantFragments) GrantFragmentsAtLevelStart(eng);
    content::InstallRewardedVideo(eng, options.ads);
    // Nobody reads the tutorial in headless play, but a replayed window session met it.
    content::EnableGuide(!options.replayFile.empty());
    // RunLevels takes over the whole run and its result becomes the exit code; the watcher and the
    // outcome tracking below are set up only for a single scene.
    if (options.levels) return RunLevels(options, report, eng);

    LevelWatcher* watcher = WatchLevels(report, eng);
    TrackLevelOutcomes(report, eng);

    eng.LoadScene(options.scene.empty() ? content::FirstScene(eng) : options.scene);
    // Attaching now reports the state and gold of a manager that is present after the load before
    // any frame has changed them.
    watcher->Attach();
    // --frames counts frames here too (it used to be ignored, and a two-frame run played half
    // a minute); --seconds, when also given, wins.
    if (options.frames && !options.seconds)
        eng.RunGameFrames(*options.frames);
    else
        eng.RunSeconds(options.seconds.value_or(30.0));

    EmitSessionEnd(report, eng);
    return 0;
}

}  // namespace app
