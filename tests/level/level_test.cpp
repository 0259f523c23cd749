/*
 * Builds small levels in the engine and checks how LevelManager's state, enemy count, home bases
 * and money react to what happens in them. MakeLevel creates the profile, the home bases and an
 * optional intro, then the level itself from a template; a spy and a recording wave on that entity
 * write state changes and wave setup into the trace that tests compare. A level can run through
 * several states while it is being created, so saved values are written to Prefs before MakeLevel.
 * CurrencyTest works on purses and the gainer with a GameManager but no level. The home base
 * volume test calls the trigger handlers directly instead of moving colliders about.
 */
#include <climits>
#include <string>
#include <vector>

#include "agents/Agent.h"
#include "agents/HomeBaseAttacker.h"
#include "economy/Currency.h"
#include "economy/CurrencyGainer.h"
#include "economy/LootDrop.h"
#include "foundations/Exceptions.h"
#include "level/LevelManager.h"
#include "level/LevelWaveData.h"
#include "level/PlayerHomeBase.h"
#include "level/WaveManager.h"
#include "platform/persistence/persistence.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"
#include "tests/support/trace.h"

using namespace TowerDefense::Level;
using Core::Economy::Currency;

namespace {

// Listens to the level manager on its own entity from before the manager's creation step.
struct LevelSpy : engine::Component {
    void OnCreate() override {
        // The manager is found although the template adds it after the spy: creation steps run
        // only once the template has added all components.
        auto* lm = GetComponent<LevelManager>();
        m_StateSub = lm->levelStateChanged.Subscribe(this, &LevelSpy::OnState);
        m_CompletedSub = lm->levelCompleted.Subscribe(this, &LevelSpy::OnCompleted);
    }
    void OnState(LevelState a, LevelState b) {
        // Written as old>new, for example "Intro>Building".
        mergetd::test::NoteTrace(std::string(LevelStateName(a)) + ">" + LevelStateName(b));
    }
    void OnCompleted() { mergetd::test::NoteTrace("levelCompleted"); }
    engine::Subscription m_StateSub, m_CompletedSub;
};

// A wave that records being set up.
struct RecordingWave : Wave {
    void Init() override {
        Wave::Init();
        // Noted after the base call, so the word in the trace means that the wave's own setup has
        // finished.
        mergetd::test::NoteTrace("wave.Init");
    }
};

class LevelTest : public mergetd::test::TraceTest {
protected:
    // The defaults give a level that starts by itself: one wave, no intro, one home base and an
    // empty starting purse.
    struct Options {
        bool withWave = true;
        bool withIntro = false;
        int homeBases = 1;
        int startingCurrency = 0;
    };
    // Works from the outside in, because the level may leave its intro and start spawning inside
    // Instantiate: whatever it points at must exist by then. For the same reason a test cannot
    // subscribe in time to see the first transitions; the spy in the template does that for it.
    LevelManager* MakeLevel(Options o) {
        engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        homeBaseList.clear();
        for (int i = 0; i < o.homeBases; ++i) {
            auto* hb = engine->CreateEntity("HomeBase")->AddComponent<PlayerHomeBase>();
            hb->configuration.maxHealth = hb->configuration.startingHealth = 10;
            // Follows the two assignments so that it works with a health of 10 and not with the
            // defaults.
            hb->configuration.Init();
            homeBaseList.push_back(hb);
        }
        TimedLevelIntro* intro = nullptr;
        if (o.withIntro) {
            // The time is set inside the template, so the intro has its 2 seconds before it starts
            // to count.
            engine::Template t(
                "Intro", [](engine::Entity& e) { e.AddComponent<TimedLevelIntro>()->time = 2; });
            intro = engine->Instantiate(t)->GetComponent<TimedLevelIntro>();
        }
        // Capturing locals by reference works here because the template is instantiated before
        // this function returns.
        engine::Template level("Level", [&](engine::Entity& e) {
            auto* wm = e.AddComponent<WaveManager>();
            if (o.withWave) {
                // A wave needs an authored instruction before it builds its own from the row.
                auto* wave = e.AddComponent<RecordingWave>();
                wave->spawnInstructions.emplace_back();
                wm->waves.push_back(wave);
            }
            // Added ahead of the manager so that it subscribes first; the other way round, the
            // transitions made during the manager's creation would be missing from the trace.
            e.AddComponent<LevelSpy>();
            auto* lm = e.AddComponent<LevelManager>();
            lm->intro = intro;
            lm->startingCurrency = o.startingCurrency;
            // Adds 5 at a rate of 2 per second, so a payment comes every 0.5 s and a level earns
            // 10 per second.
            lm->currencyGainer.constantCurrencyAddition = 5;
            lm->currencyGainer.constantCurrencyGainRate = 2;
            for (auto* hb : homeBaseList) lm->homeBases.push_back(hb);
        });
        engine->Instantiate(level);
        return LevelManager::instance.get();
    }

    // Does not own the home bases, which belong to their entities. The order matches
    // lm->homeBases.
    std::vector<PlayerHomeBase*> homeBaseList;
};

TEST_F(LevelTest, WithoutIntroTheLevelStartsSpawningInsideItsCreation) {
    // Must be saved before the level is made: the wave manager takes its index from it during
    // creation, as the last check shows.
    engine::Prefs().SetInt("m_level", 3);
    LevelManager* lm = MakeLevel({});
    EXPECT_EQ(lm->levelState, LevelState::SpawningEnemies);
    // The change to SpawningEnemies is announced before the wave is set up, so a listener to that
    // change sees a wave that has not been initialised.
    EXPECT_EQ(trace, (std::vector<std::string>{"Intro>Building", "Building>SpawningEnemies",
                                               "wave.Init"}));
    EXPECT_EQ(lm->waveManager->m_CurrentIndex, 3);
}

TEST_F(LevelTest, TimedIntroCompletesOnceAfterItsTime) {
    LevelManager* lm = MakeLevel({.withIntro = true});
    EXPECT_EQ(lm->levelState, LevelState::Intro);
    // The two runs bracket the intro's 2 seconds: at 1.9 s it still holds, at 2.1 s it is over.
    RunSeconds(1.9);
    EXPECT_EQ(lm->levelState, LevelState::Intro);
    RunSeconds(0.2);
    EXPECT_EQ(lm->levelState, LevelState::SpawningEnemies);
    // Runs long past the end of the intro to show that it does not complete a second time.
    RunSeconds(5);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Intro>Building"), 1);
}

TEST_F(LevelTest, NoWavesMeansAllSpawnedAndAnImmediateWin) {
    LevelManager* lm = MakeLevel({.withWave = false});
    // With no wave to spawn and no enemy alive, the level passes through all its states inside
    // creation and is won before MakeLevel returns.
    EXPECT_EQ(trace, (std::vector<std::string>{"Intro>Building", "Building>SpawningEnemies",
                                               "SpawningEnemies>AllEnemiesSpawned",
                                               "AllEnemiesSpawned>Win", "levelCompleted"}));
    EXPECT_EQ(log->Count("[LEVEL] No Waves on wave manager. Calling spawningCompleted"), 1);
    // Nothing reaches a wave that is not there.
    lm->nextLevel();
    lm->SafelyCallLevelFailed();
    trace.clear();
    // The level is already in Win, and a change to the current state raises no event.
    lm->ChangeLevelState(LevelState::Win);
    EXPECT_TRUE(trace.empty());
}

TEST_F(LevelTest, EnemyCountNeverGoesNegativeAndTheLastRemovalWins) {
    LevelManager* lm = MakeLevel({});
    std::vector<int> counts;
    auto sub3 = lm->numberOfEnemiesChanged.Subscribe([&](int n) { counts.push_back(n); });
    // Starting from 0, listeners receive the raw -1; the count is then put back to 0 without a
    // second event, so the list holds one entry.
    lm->DecrementNumberOfEnemies();
    EXPECT_EQ(counts, std::vector<int>{-1});
    EXPECT_EQ(lm->numberOfEnemies, 0);
    EXPECT_EQ(
        log->Count("[LEVEL] There should never be a negative number of enemies. Something broke!"),
        1);

    lm->IncrementNumberOfEnemies();
    lm->IncrementNumberOfEnemies();
    // Reaching zero wins only once everything has spawned, so the state is set by hand with 2
    // enemies alive: the step from 2 to 1 leaves it alone, the step from 1 to 0 wins.
    lm->ChangeLevelState(LevelState::AllEnemiesSpawned);
    lm->DecrementNumberOfEnemies();
    EXPECT_EQ(lm->levelState, LevelState::AllEnemiesSpawned);
    lm->DecrementNumberOfEnemies();
    EXPECT_EQ(lm->levelState, LevelState::Win);
}

TEST_F(LevelTest, OnlyTheLastHomeBaseLosesTheLevel) {
    LevelManager* lm = MakeLevel({.homeBases = 2});
    int destroyed = 0;
    auto sub4 = lm->homeBaseDestroyed.Subscribe([&] { ++destroyed; });
    // Each destroyed base raises homeBaseDestroyed, but the level goes on while another base
    // stands.
    homeBaseList[0]->Kill();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(lm->levelState, LevelState::SpawningEnemies);
    trace.clear();
    homeBaseList[1]->Kill();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(trace, std::vector<std::string>{"SpawningEnemies>Lose"});
    trace.clear();
    // The level is already lost, so asking for a loss again makes no transition.
    lm->newLose();
    EXPECT_TRUE(trace.empty());
    EXPECT_FLOAT_EQ(lm->GetAllHomeBasesHealth(), 0.0f);
}

TEST_F(LevelTest, AHomeBaseDyingAfterAWinChangesNothing) {
    LevelManager* lm = MakeLevel({.homeBases = 1});
    lm->ChangeLevelState(LevelState::Win);
    trace.clear();
    // In a running level the death of the only base would mean Lose. Once the level is won, the
    // state has to stay.
    homeBaseList[0]->Kill();
    EXPECT_TRUE(trace.empty());
}

TEST_F(LevelTest, IncomeAccruesOnlyPastBuildingUnlessAlwaysOn) {
    LevelManager* lm = MakeLevel({.withIntro = true});
    // Income is measured against this baseline, so the check does not depend on the starting
    // amount.
    const int start = lm->currency->currentCurrency;
    RunSeconds(1.5);  // still in the intro
    EXPECT_EQ(lm->currency->currentCurrency, start);
    // At 3.05 s in all, payments have fallen due at about 2.5 s and 3.0 s, which makes 2 × 5 = 10.
    // The extra 0.05 s keeps the second one clear of frame rounding.
    RunSeconds(1.55);  // the intro ends at 2 s, then 5 every half second
    EXPECT_EQ(lm->currency->currentCurrency, start + 10);
}

TEST_F(LevelTest, PurseAndProfileGoldMeetAsDescribed) {
    engine::Prefs().SetInt("m_GoldCoin", 250);
    // The profile exists first; its load cannot reach a purse that does not exist yet, so the
    // starting amount of 0 leaves the stored coins alone.
    LevelManager* lm = MakeLevel({.startingCurrency = 0});
    EXPECT_EQ(engine::Prefs().GetInt("m_GoldCoin"), 250);
    EXPECT_EQ(lm->currency->currentCurrency, 0);
    // A profile load with a level present adds the stored coins to the purse.
    GameManager::instance->LoadGameData();
    EXPECT_EQ(lm->currency->currentCurrency, 250);
    // Each change is written through at once: 250 + 5 = 255 shows up in the saved value and in the
    // profile's own field.
    lm->currency->AddCurrency(5, nullptr);
    EXPECT_EQ(engine::Prefs().GetInt("m_GoldCoin"), 255);
    EXPECT_EQ(GameManager::instance->m_GoldCoin, 255);
}

TEST_F(LevelTest, NonZeroStartingCurrencyReplacesTheStoredCoins) {
    engine::Prefs().SetInt("m_GoldCoin", 250);
    MakeLevel({.startingCurrency = 40});
    // The 40 replaces the saved 250 and is not added to it.
    EXPECT_EQ(engine::Prefs().GetInt("m_GoldCoin"), 40);
}

TEST_F(LevelTest, LootPaysTheRowsAmountTimesProfitForAnAlignedKill) {
    LevelManager* lm = MakeLevel({});
    // The payment is this amount times the profile's Profit: 3 × 2 = 6. Both are set before the
    // first agent is made.
    lm->waveManager->waves[0]->levelWaveData.lootDropped = 3;
    GameManager::instance->Profit = 2;
    Core::Health::SimpleAlignment towers, agents;
    // Only the towers name an opponent; that one direction is enough for their damage to kill an
    // agent and pay for it.
    towers.opponents.push_back(&agents);
    engine::Template agentTemplate("Agent", [&](engine::Entity& e) {
        auto* d = e.AddComponent<Core::Health::DamageableBehaviour>();
        // A health of 5 means that the single hit of 10 below kills.
        d->configuration.startingHealth = d->configuration.maxHealth = 5;
        d->configuration.alignment = &agents;
        e.AddComponent<TowerDefense::Economy::LootDrop>();
    });
    engine::Transform* source = nullptr;
    // This event carries the transform the coins came from, which lets the test check that it is
    // the dead agent's.
    auto sub5 =
        lm->currency->currencyNewChanged.Subscribe([&](engine::Transform* t) { source = t; });
    const int before = lm->currency->currentCurrency;

    engine::Entity* agent = engine->Instantiate(agentTemplate);
    auto* health = agent->GetComponent<Core::Health::DamageableBehaviour>();
    health->TakeDamage(10, 0, 0, {}, &towers, false);
    EXPECT_EQ(lm->currency->currentCurrency, before + 6);
    EXPECT_EQ(source, &agent->transform());

    // Killed without a harmful alignment: nothing is paid.
    engine::Entity* other = engine->Instantiate(agentTemplate);
    other->GetComponent<Core::Health::DamageableBehaviour>()->Kill();
    EXPECT_EQ(lm->currency->currentCurrency, before + 6);

    // A damaged saved multiplier cannot overflow the payment.
    GameManager::instance->Profit = INT_MAX;
    engine::Entity* third = engine->Instantiate(agentTemplate);
    // The product 3 × INT_MAX is held at INT_MAX. The purse already has coins in it, so the sum
    // must be held at the top as well.
    third->GetComponent<Core::Health::DamageableBehaviour>()->TakeDamage(10, 0, 0, {}, &towers,
                                                                         false);
    EXPECT_EQ(third->GetComponent<TowerDefense::Economy::LootDrop>()->lootDropped, INT_MAX);
    EXPECT_EQ(lm->currency->currentCurrency, INT_MAX);
}

// ------------------------------------------------------------------ currency

class CurrencyTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Currency keeps the profile in step with the purse, so a profile is set up here even
        // though there is no level.
        engine->CreateEntity("GameManager")->AddComponent<GameManager>();
    }
};

TEST_F(CurrencyTest, ChangesWriteThroughAndZeroChangesDoNothing) {
    // Comes before the purse of 50, while the key is still absent: a purse created with 0 must not
    // write it, or it would wipe out saved coins.
    Currency zero(0);
    EXPECT_FALSE(engine::Prefs().HasKey("m_GoldCoin"));
    Currency purse(50);
    EXPECT_EQ(engine::Prefs().GetInt("m_GoldCoin"), 50);
    int changed = 0;
    engine::Transform* source = nullptr;
    auto sub6 = purse.currencyChanged.Subscribe([&] { ++changed; });
    auto sub7 = purse.currencyNewChanged.Subscribe([&](engine::Transform* t) { source = t; });
    // A change of zero raises no event.
    purse.AddCurrency(0, nullptr);
    EXPECT_EQ(changed, 0);
    purse.currentCurrency = 20;
    // SetCurrency adds to what is there: 20 + 100 = 120.
    purse.SetCurrency(100);
    EXPECT_EQ(purse.currentCurrency, 120);
    // A price equal to the whole balance can still be paid, which leaves 0. The next purchase of 1
    // then fails and raises no event.
    EXPECT_TRUE(purse.TryPurchase(120));
    EXPECT_EQ(purse.currentCurrency, 0);
    changed = 0;
    EXPECT_FALSE(purse.TryPurchase(1));
    EXPECT_EQ(changed, 0);
    engine::Entity* e = engine->CreateEntity("coin");
    purse.AddCurrency(3, &e->transform());
    EXPECT_EQ(source, &e->transform());

    // A purse at the top of int stays there; the saved coins never wrap negative.
    purse.currentCurrency = INT_MAX - 1;
    // From INT_MAX - 1 there is room for 1 more, so the other 9 are dropped and the capped value
    // is what gets saved.
    purse.AddCurrency(10, nullptr);
    EXPECT_EQ(purse.currentCurrency, INT_MAX);
    EXPECT_EQ(engine::Prefs().GetInt("m_GoldCoin"), INT_MAX);
}

TEST_F(CurrencyTest, GainerAddsAtItsRateAndRefusesNegativeRates) {
    Currency purse(0);
    TowerDefense::Economy::CurrencyGainer gainer;
    // The amount comes first, then the rate: 5 coins, twice a second.
    gainer.Initialize(&purse, 5, 2);
    std::vector<int> diffs;
    auto sub8 = gainer.currencyChanged.Subscribe(
        [&](Core::Economy::CurrencyChangeInfo i) { diffs.push_back(i.difference); });
    // Six ticks of 0.25 s make 1.5 s, hence three payments of 5 and a purse of 15. A tick covers
    // half an interval, so the gainer has to carry time over from one tick to the next.
    for (int i = 0; i < 6; ++i) gainer.Tick(0.25f);
    EXPECT_EQ(purse.currentCurrency, 15);
    EXPECT_EQ(diffs, (std::vector<int>{5, 5, 5}));
    // A rate of 0 is allowed and stops the income: 100 seconds add nothing.
    gainer.UpdateGainRate(0);
    for (int i = 0; i < 100; ++i) gainer.Tick(1);
    EXPECT_EQ(purse.currentCurrency, 15);
    EXPECT_THROW(gainer.UpdateGainRate(-1), Core::Utilities::ArgumentOutOfRangeException);
    EXPECT_FLOAT_EQ(gainer.constantCurrencyGainRate, -1);

    // The old value comes first, then the new one: 40 - 70 = -30.
    Core::Economy::CurrencyChangeInfo info(70, 40);
    EXPECT_EQ(info.difference, -30);
    EXPECT_EQ(info.absoluteDifference, 30);
}

}  // namespace

namespace {

TEST_F(LevelTest, HomeBaseChargesWhileAttackersAreInsideItsVolume) {
    auto* home = engine->CreateEntity("home")->AddComponent<PlayerHomeBase>();
    auto* charge = engine->CreateEntity("charge")->AddComponent<engine::ParticleSystem>();
    // Without this the effect could be playing from the start, and isPlaying would say nothing
    // about the home base.
    charge->playOnAwake = false;
    home->chargePfx = charge;
    engine::Template attackerTemplate("Attacker", [](engine::Entity& e) {
        // The trigger handlers receive only a collider, so the home base has to reach the attacker
        // and its agent through the collider's entity.
        e.AddComponent<engine::SphereCollider>();
        auto* agent = e.AddComponent<TowerDefense::Agents::WalkingAgent>();
        e.AddComponent<TowerDefense::Agents::HomeBaseAttacker>()->agent = agent;
    });
    engine::Entity* a = engine->Instantiate(attackerTemplate);
    engine::Entity* b = engine->Instantiate(attackerTemplate);
    home->OnTriggerEnter(*a->GetComponent<engine::SphereCollider>());
    home->OnTriggerEnter(*b->GetComponent<engine::SphereCollider>());
    EXPECT_EQ(home->m_CurrentAgentsInside.size(), 2u);
    EXPECT_TRUE(charge->isPlaying());
    // One attacker is still inside, so the charge effect must go on.
    home->OnTriggerExit(*a->GetComponent<engine::SphereCollider>());
    EXPECT_TRUE(charge->isPlaying());
    // A removed agent leaves the volume's list through its removal event.
    auto* agentB = b->GetComponent<TowerDefense::Agents::Agent>();
    // Raised by hand, with no exit call for this agent. The home base must drop it from the list,
    // stop the effect now that nobody is inside, and give up its subscription to the event.
    agentB->removed.Raise(agentB);
    EXPECT_TRUE(home->m_CurrentAgentsInside.empty());
    EXPECT_FALSE(charge->isPlaying());
    EXPECT_EQ(agentB->removed.SubscriberCount(), 0u);
}

}  // namespace
