/*
 * Runs the pause panel as a small state machine: closed, open, or open with one of two choices
 * awaiting confirmation. With a GameUI, requests go out through Pause and Unpause, and its
 * stateChanged event comes back to open or close the canvas; without one the component holds a
 * token and switches the canvas itself. Keys are read in OnTick, while a close asked for by key
 * inside a level waits for OnLateTick. m_MenuChangedThisFrame links the button, event and key
 * paths so that one press counts once.
 */
#include "ui/level/PauseMenu.h"

#include "input/KeyBindings.h"

#include "level/LevelList.h"
#include "platform/input/input.h"
#include "progression/GameManager.h"
#include "ui/level/SettingsPanel.h"

namespace TowerDefense::UI {

namespace {
void ShowButton(engine::Button* b, bool shown) {
    if (b) b->entity().SetActive(shown);
}
void SetInteractable(engine::Button* b, bool on) {
    if (b) b->interactable = on;
}
}  // namespace

void PauseMenu::OnCreate() {
    SetPauseMenuCanvas(false);
    m_State = State::Closed;
}

// Each button has a fixed slot in m_Subs, and a missing button leaves its slot empty.
void PauseMenu::OnBeforeFirstTick() {
    auto bind = [&](int slot, engine::Button* b, void (PauseMenu::*fn)()) {
        if (b) m_Subs[slot] = b->onClick.Subscribe(this, fn);
    };
    bind(0, resumeButton.get(), &PauseMenu::Unpause);
    bind(1, pauseButton.get(), &PauseMenu::Pause);
    bind(2, levelSelectButton.get(), &PauseMenu::LevelSelectPressed);
    bind(3, restartButton.get(), &PauseMenu::RestartPressed);
    bind(4, levelSelectConfirmButton.get(), &PauseMenu::ConfirmLevelSelect);
    bind(5, restartConfirmButton.get(), &PauseMenu::ConfirmRestart);
    bind(6, settingsButton.get(), &PauseMenu::OpenSettings);
    ShowButton(levelSelectButton.get(), engine::Engine::instance().HasScene(levelSelectScene));
    // Subscribing reports later changes, so a game already paused with the menu wanted is caught
    // up by hand.
    if (GameUI* ui = GameUI::instance.get()) {
        m_GameUIStateSub = ui->stateChanged.Subscribe(this, &PauseMenu::OnGameUIStateChanged);
        if (ui->pauseShowsMenu() && !isOpen()) OpenPauseMenu();
    }
}

// A pause that GameUI keeps without a menu counts as not paused here. Comparing with isOpen first
// means a repeated event neither rewrites the texts nor drops a pending confirmation.
void PauseMenu::OnGameUIStateChanged(GameUI::State, GameUI::State current) {
    const GameUI* ui = GameUI::instance.get();
    const bool paused = current == GameUI::State::Paused && (!ui || ui->pauseShowsMenu());
    if (paused == isOpen()) return;
    m_MenuChangedThisFrame = true;
    if (paused)
        OpenPauseMenu();
    else
        ClosePauseMenu();
}

void PauseMenu::OnDestroy() {
    for (auto& s : m_Subs) s.Reset();
    m_Pause.Reset();
}

void PauseMenu::Pause() {
    if (isOpen()) return;
    if (GameUI* ui = GameUI::instance.get()) {
        // Building or carrying is cancelled by the state change; a finished game stays so.
        if (ui->state() != GameUI::State::GameOver) ui->Pause();
        // Over a dialog's quiet pause the state does not change, so no event opens the menu.
        if (ui->pauseShowsMenu() && !isOpen()) {
            m_MenuChangedThisFrame = true;
            OpenPauseMenu();
        }
        return;
    }
    m_Pause = engine::Engine::instance().HoldPause();
    m_MenuChangedThisFrame = true;
    OpenPauseMenu();
}

void PauseMenu::Unpause() {
    if (!isOpen()) return;
    // While GameUI is paused, its state event is what closes the menu, so nothing is closed here.
    // In other states, such as a menu opened over a finished game, the menu closes directly.
    if (GameUI* ui = GameUI::instance.get(); ui && ui->state() == GameUI::State::Paused) {
        ui->Unpause();
        return;
    }
    m_MenuChangedThisFrame = true;
    ClosePauseMenu();
    m_Pause.Reset();
}

void PauseMenu::SetPauseMenuCanvas(bool enable) {
    if (engine::Canvas* c = pauseMenuCanvas.get()) c->SetEnabled(enable);
}

void PauseMenu::OpenPauseMenu() {
    SetPauseMenuCanvas(true);
    const GameManager* gm = GameManager::instance.get();
    const Core::Game::LevelItem* item = gm ? gm->GetLevelForCurrentScene() : nullptr;
    // The level index counts from 0, so an index of 4 reads "第 5 关". With no GameManager both
    // labels keep their texts.
    if (item) {
        if (engine::Label* t = titleText.get()) t->text = item->name;
        if (engine::Label* d = descriptionText.get()) d->text = item->description;
    } else if (gm) {
        // This game's levels are numbers of one endless road: the number is the title.
        if (engine::Label* t = titleText.get())
            t->text = "第 " + std::to_string(gm->GetLevelIndex() + 1) + " 关";
        if (engine::Label* d = descriptionText.get()) d->text = "游戏已暂停";
    }
    m_State = State::Open;
}

// Besides hiding the canvas, this withdraws a half-made choice, so the next opening starts with
// both buttons usable and no confirmation showing.
void PauseMenu::ClosePauseMenu() {
    SetPauseMenuCanvas(false);
    ShowButton(levelSelectConfirmButton.get(), false);
    ShowButton(restartConfirmButton.get(), false);
    SetInteractable(levelSelectButton.get(), true);
    SetInteractable(restartButton.get(), true);
    if (engine::Image* p = topPanel.get()) p->color = topPanelColor;
    m_State = State::Closed;
}

// From Open the press disables restart, recolours the band and shows the confirm button; from
// LevelSelectPressed the same lines run with first false and undo each of those.
void PauseMenu::LevelSelectPressed() {
    const bool first = m_State == State::Open;
    SetInteractable(restartButton.get(), !first);
    if (engine::Image* p = topPanel.get())
        p->color = first ? topPanelDisabledColor : topPanelColor;
    ShowButton(levelSelectConfirmButton.get(), first);
    m_State = first ? State::LevelSelectPressed : State::Open;
}

void PauseMenu::RestartPressed() {
    const bool first = m_State == State::Open;
    SetInteractable(levelSelectButton.get(), !first);
    if (engine::Image* p = topPanel.get())
        p->color = first ? topPanelDisabledColor : topPanelColor;
    ShowButton(restartConfirmButton.get(), first);
    m_State = first ? State::RestartPressed : State::Open;
}

// A confirmation counts just while its own choice is pending, so a stray call does not leave the
// level.
void PauseMenu::ConfirmLevelSelect() {
    if (m_State != State::LevelSelectPressed) return;
    engine::Engine& eng = engine::Engine::instance();
    if (eng.HasScene(levelSelectScene)) eng.LoadScene(levelSelectScene);
}

void PauseMenu::ConfirmRestart() {
    if (m_State != State::RestartPressed) return;
    engine::Engine& eng = engine::Engine::instance();
    eng.LoadScene(eng.activeSceneName());
}

void PauseMenu::OpenSettings() {
    if (setUi* s = settings.get()) s->Open();
}

void PauseMenu::OnTick() {
    // The press that opened or closed the menu this frame must not also undo it.
    if (m_MenuChangedThisFrame) {
        m_MenuChangedThisFrame = false;
        return;
    }
    using engine::Input::GetKeyDown;
    if (!GetKeyDown(Core::Input::Keys::kBack) && !GetKeyDown(Core::Input::Keys::kPause)) return;
    // An open settings panel takes Escape first.
    if (setUi* s = settings.get(); s && (s->isOpen() || s->closedThisFrame())) return;
    if (GameUI::instanceExists()) {
        // In a level, Escape in play is the build flow's (it pauses when nothing is under way).
        if (isOpen()) m_CloseRequested = true;
        return;
    }
    if (isOpen())
        Unpause();
    else
        Pause();
    // The key has been read for this frame, so the flag raised by the call above is dropped; left
    // set, it would make the next tick ignore its keys.
    m_MenuChangedThisFrame = false;
}

void PauseMenu::OnLateTick() {
    if (!m_CloseRequested) return;
    m_CloseRequested = false;
    Unpause();
}

}  // namespace TowerDefense::UI
