/*
 * Turns what happens in a played session into report lines with a readable text and JSON fields.
 * Two components on one entity that outlasts scene changes do the listening: one follows the
 * current input controller, the other the current level UI and the game-wide attack events.
 * Controllers and UIs come and go, so both components compare the current instance with the last
 * one seen and move their subscriptions over when it changes. The replay attaches them before its
 * first scene loads and asks for the closing line after its last frame.
 */
#include <cstdio>
#include <string>

#include "app/Headless.h"
#include "app/Session.h"
#include "agents/AttackingAgents.h"
#include "input/InputController.h"
#include "towers/Tower.h"
#include "ui/level/GameUI.h"
#include "level/LevelManager.h"
#include "platform/core/engine.h"
#include "platform/persistence/persistence.h"

namespace app {

namespace {

using Core::Input::InputController;
using Core::Input::PointerActionInfo;

// The concrete type tells touch from mouse: touch id 0 gives "touch0", button 1 gives "mouse1",
// and another kind of pointer gives "pointer".
std::string PointerName(const PointerActionInfo& p) {
    if (auto* t = dynamic_cast<const Core::Input::TouchInfo*>(&p))
        return "touch" + std::to_string(t->touchId);
    if (auto* m = dynamic_cast<const Core::Input::MouseButtonInfo*>(&p))
        return "mouse" + std::to_string(m->mouseButtonId);
    return "pointer";
}

// One line per gesture of whichever input controller is current.
class GestureReport : public engine::Component {
public:
    Report* report = nullptr;

    // Attaching in both passes picks up a controller that appears between them without waiting for
    // the next frame.
    void OnTick() override { Attach(); }
    void OnLateTick() override { Attach(); }

    void Attach() {
        InputController* c = InputController::instance.get();
        if (c == m_Controller.get()) return;
        m_Controller = c;
        // The old controller's subscriptions are dropped before new ones are made, and also when
        // there is no new controller, so gestures of a replaced one are no longer reported.
        m_Subs.clear();
        if (!c) return;
        m_Subs.push_back(c->pressed.Subscribe([this](PointerActionInfo& p) { Line("press", p); }));
        m_Subs.push_back(c->released.Subscribe([this](PointerActionInfo& p) { Line("release", p); }));
        m_Subs.push_back(c->tapped.Subscribe([this](PointerActionInfo& p) { Line("tap", p); }));
        m_Subs.push_back(c->startedDrag.Subscribe([this](PointerActionInfo& p) { Line("drag", p); }));
        m_Subs.push_back(c->startedHold.Subscribe([this](PointerActionInfo& p) { Line("hold", p); }));
        m_Subs.push_back(c->spunWheel.Subscribe([this](Core::Input::WheelInfo w) {
            report->Emit("gesture wheel " + std::to_string(w.zoomAmount),
                         {{"t", engine::Time::time()}, {"event", "gesture"}, {"kind", "wheel"},
                          {"amount", w.zoomAmount}});
        }));
        m_Subs.push_back(c->pinched.Subscribe([this](Core::Input::PinchInfo) {
            // A pinch lasts many frames: its first frame is the gesture.
            const int frame = engine::Engine::instance().frameCount();
            // A gap in the frames starts a new pinch: pinch frames 100, 101, 102 and 110 give
            // lines at 100 and 110. For this to work m_LastPinchFrame is updated on the unreported
            // frames too.
            if (frame != m_LastPinchFrame + 1)
                report->Emit("gesture pinch", {{"t", engine::Time::time()}, {"event", "gesture"},
                                               {"kind", "pinch"}});
            m_LastPinchFrame = frame;
        }));
    }

private:
    void Line(const char* kind, const PointerActionInfo& p) {
        // The text rounds the position to whole numbers, while the JSON fields keep it unrounded.
        char where[64];
        std::snprintf(where, sizeof where, " at %.0f,%.0f", p.currentPosition.x,
                      p.currentPosition.y);
        report->Emit(std::string("gesture ") + kind + " " + PointerName(p) + where,
                     {{"t", engine::Time::time()},
                      {"event", "gesture"},
                      {"kind", kind},
                      {"pointer", PointerName(p)},
                      {"x", p.currentPosition.x},
                      {"y", p.currentPosition.y}});
    }

    engine::Ref<InputController> m_Controller;
    std::vector<engine::Subscription> m_Subs;
    // Starts far enough below zero that a pinch in frame 0 counts as new; with -1 it would look
    // like a continuation.
    int m_LastPinchFrame = -10;
};

// A state added to the enum needs a case here, or it is reported as "?".
const char* AgentStateName(TowerDefense::Agents::Agent::State s) {
    using S = TowerDefense::Agents::Agent::State;
    switch (s) {
        case S::OnCompletePath: return "OnCompletePath";
        case S::OnPartialPath: return "OnPartialPath";
        case S::Attacking: return "Attacking";
        case S::PushingThrough: return "PushingThrough";
        case S::PathComplete: return "PathComplete";
    }
    return "?";
}

// One line per build action of whichever build flow is current, and per attacker state
// change.
class BuildReport : public engine::Component {
public:
    Report* report = nullptr;

    void OnCreate() override {
        // These two events do not belong to a level's UI, so they are subscribed once here and not
        // in Attach. The callbacks read report when an event arrives, so it may still be null now;
        // AttachSessionReport sets it right after adding the component.
        m_AgentSub = TowerDefense::Agents::attackerStateChanged.Subscribe(
            [this](TowerDefense::Agents::Agent* agent, TowerDefense::Agents::Agent::State from,
                   TowerDefense::Agents::Agent::State to) {
                const std::string name = agent ? agent->entity().name : "agent";
                report->Emit("agent " + name + " " + AgentStateName(from) + " -> " + AgentStateName(to),
                             {{"t", engine::Time::time()},
                              {"event", "agent"},
                              {"agent", name},
                              {"from", AgentStateName(from)},
                              {"to", AgentStateName(to)}});
            });
        m_TowerSub = TowerDefense::Agents::attackedTowerRemoved.Subscribe(
            [this](TowerDefense::Agents::Agent*, Core::Health::DamageableBehaviour* tower) {
                // The tower's own state decides the reason: dead means destroyed, and anything
                // else, a missing tower included, is reported as taken away.
                Removed(tower ? tower->entity().name : "tower",
                        tower && tower->isDead() ? "destroyed by an attacker" : "taken away while attacked");
            });
    }
    void OnTick() override { Attach(); }
    void OnLateTick() override { Attach(); }

    void Removed(const std::string& tower, const char* why) {
        report->Emit("tower " + tower + " removed: " + why,
                     {{"t", engine::Time::time()}, {"event", "tower"}, {"tower", tower}, {"why", why}});
    }

    void Attach() {
        using TowerDefense::UI::GameUI;
        GameUI* ui = GameUI::instance.get();
        if (ui == m_Ui.get()) return;
        // A null UI is remembered as well and the old subscription is let go, so the next UI
        // counts as a change and is subscribed to.
        m_Ui = ui;
        m_BuiltSub.Reset();
        if (!ui) return;
        m_BuiltSub = ui->towerBuilt.Subscribe(
            [this](const std::string& action, GameUI::Tower* tower, GameUI::IPlacementArea* area) {
                // An event without a tower is dropped, since the lines below need its name. The
                // build line comes before the removal line: a buy gives the first alone, while a
                // sell, merge, move or swap gives both.
                if (!tower) return;
                EmitBuildLine(*report, action, *tower, area);
                // What went from the field with it, and why.
                if (action == "sell") Removed(tower->towerName, "sold");
                if (action == "merge") Removed(tower->towerName, "merged (two towers)");
                if (action == "move") Removed(tower->towerName, "moved to another slot");
                if (action == "swap") Removed(tower->towerName, "swapped");
            });
    }

private:
    engine::Ref<TowerDefense::UI::GameUI> m_Ui;
    engine::Subscription m_BuiltSub, m_AgentSub, m_TowerSub;
};

}  // namespace

void EmitBuildLine(Report& report, const std::string& action,
                   const TowerDefense::Towers::Tower& tower,
                   const TowerDefense::Towers::Placement::IPlacementArea* area) {
    const auto* lm = TowerDefense::Level::LevelManager::instance.get();
    // Without a level or a currency the gold is 0, and without an area the index is -1, so the
    // line is still written. A gold of 0 can thus also mean that there is no level.
    const int gold = lm && lm->currency ? lm->currency->currentCurrency : 0;
    const int index = area ? area->GetIndex() : -1;
    report.Emit(action + " " + tower.towerName + " level " + std::to_string(tower.currentNewLevel) +
                    " at area " + std::to_string(index) + ", gold " + std::to_string(gold),
                {{"event", "build"},
                 {"action", action},
                 {"tower", tower.towerName},
                 {"area", index},
                 {"level", tower.currentNewLevel},
                 {"gold", gold},
                 {"t", engine::Time::time()}});
}

void AttachSessionReport(Report& report, engine::Engine& eng) {
    WatchLevels(report, eng);
    TrackLevelOutcomes(report, eng);
    engine::Entity* e = eng.CreateEntity("GestureReport");
    // Without this the entity would go with the next scene change. The components keep the
    // report's address, so the report must outlive them, as it does in RunReplayHeadless, where it
    // is declared before the engine.
    e->DontDestroyOnLoad();
    e->AddComponent<GestureReport>()->report = &report;
    e->AddComponent<BuildReport>()->report = &report;
}

void EmitSessionEnd(Report& report, engine::Engine& eng) {
    using TowerDefense::Level::LevelManager;
    using TowerDefense::Level::LevelStateName;
    const LevelManager* lm = LevelManager::instance.get();
    // Two amounts are reported: the level's currency, 0 without a level, and the saved one from
    // the preferences. The fallback of 16 for the latter matches EconomySummary in Profile.cpp;
    // keep them equal, or the same profile shows different gold in the two outputs.
    const int gold = lm && lm->currency ? lm->currency->currentCurrency : 0;
    const int saved = engine::Prefs().GetInt("m_GoldCoin", 16);
    report.Emit("end after " + std::to_string(eng.frameCount()) + " frames: scene " +
                    eng.activeSceneName() + ", level state " +
                    (lm ? LevelStateName(lm->levelState) : "none") + ", gold " +
                    std::to_string(gold) + ", saved m_GoldCoin " + std::to_string(saved),
                {{"t", engine::Time::time()},
                 {"event", "end"},
                 {"frames", eng.frameCount()},
                 {"scene", eng.activeSceneName()},
                 {"state", lm ? LevelStateName(lm->levelState) : "none"},
                 {"gold", gold},
                 {"saved_gold", saved}});
}

}  // namespace app
