/*
 * Fills the side bar with one button per tower in the level's library and turns presses on them
 * into purchases or drags. Each button works out its own price, lock and usability, then only
 * raises events; the bar listens and passes them to GameUI, which does the buying. Button state is
 * refreshed both by purse changes and on each tick. The developer operations share one
 * process-wide switch, and the profile reset is a small two-press state machine driven by unscaled
 * time.
 */
#include "ui/level/BuildSidebar.h"

#include <stdexcept>

#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"
#include "towers/TowerLibrary.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::UI {

namespace {

GameManager* Profile() {
    return GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
}

// A function-local static starts false and outlives any one side bar, so the choice holds across
// scene loads.
bool& DeveloperToolsFlag() {
    static bool enabled = false;
    return enabled;
}

}  // namespace

// ---------------------------------------------------------------- tower button

void TowerSpawnButton::OnCreate() {
    m_RectTransform = GetComponent<engine::UiRect>();
    if (!buyButton) buyButton = GetComponent<engine::Button>();
    if (engine::Button* b = buyButton.get()) m_ClickSub = b->onClick.Subscribe(this, &TowerSpawnButton::OnClick);
}

void TowerSpawnButton::OnBeforeFirstTick() {
    // Setup runs again only if no click subscription was made at creation, which picks up a button
    // that became available since.
    if (!m_ClickSub.Connected()) OnCreate();
}

bool TowerSpawnButton::IsPurchasable(const Towers::Tower& tower, const GameManager* profile) {
    if (!profile) return false;
    // Types count from 0: with GetDegreeUnlock() at 3, types 0 to 2 pass and 3 is refused. The
    // range check comes first, so a choice is looked up only for an unlocked type.
    if (tower.TypeLevel < 0 || tower.TypeLevel >= profile->GetDegreeUnlock()) return false;
    const Towers::Tower* chosen = profile->GetTowerChoiceIndex(tower.TypeLevel);
    // Models are matched by name, not by address.
    return chosen && chosen->towerName == tower.towerName;
}

void TowerSpawnButton::InitializeButton(const Towers::Tower* tower) {
    m_Tower = tower;
    if (!tower) return;
    const Towers::TowerLevel* level =
        !tower->levels.empty() && tower->levels[0]
            ? tower->levels[0]->GetPrototypeComponent<Towers::TowerLevel>()
            : nullptr;
    if (level && level->levelData) {
        if (engine::Image* icon = towerIcon.get()) icon->SetSprite(level->levelData->icon);
    } else {
        engine::Log::Warning("[Tower Spawn Button] No level data for tower");
    }
    // Dropped before the level is looked up, so a repeated call that finds no level does not stay
    // subscribed to the earlier purse.
    m_CurrencySub.Reset();
    if (Level::LevelManager::instanceExists() && Level::LevelManager::instance->currency) {
        m_Level = Level::LevelManager::instance.get();
        m_CurrencySub = m_Level->currency->currencyChanged.Subscribe(this, &TowerSpawnButton::UpdateButton);
    } else {
        engine::Log::Warning("[Tower Spawn Button] No level manager to get currency object");
    }
    // -1 stands for no price shown yet, which makes the UpdateButton call below write the label
    // afresh.
    m_ShownPrice = -1;
    UpdateButton();
}

// The price shown and checked is what a purchase charges now (4 × city level), which follows
// the city level; the level data's cost is the same for every tower and never charged.
void TowerSpawnButton::UpdateButton() {
    const Towers::Tower* tower = m_Tower.get();
    const Level::LevelManager* level = m_Level.get();
    const Core::Economy::Currency* purse = level ? level->currency.get() : nullptr;
    engine::Button* button = buyButton.get();
    // Leaving here keeps m_Purchasable at its last value, which is false until a full update has
    // run.
    if (!tower || !purse || !button) return;
    const GameManager* profile = Profile();
    const int price = GameUI::PurchasePrice(profile);
    // This runs on every tick, so the price text is built only when the number changes.
    if (price != m_ShownPrice) {
        m_ShownPrice = price;
        if (engine::Label* l = buttonText.get()) l->text = std::to_string(price);
    }
    m_Purchasable = IsPurchasable(*tower, profile);
    if (engine::Image* lock = lockIcon.get()) lock->entity().SetActive(!m_Purchasable);
    // The lock depends on m_Purchasable alone. An unlocked tower that the purse cannot afford
    // shows no lock, but its button is disabled and its energy icon takes the invalid colour.
    const bool usable = m_Purchasable && purse->CanAfford(price);
    button->interactable = usable;
    if (engine::Image* energy = energyIcon.get())
        energy->color = usable ? energyDefaultColor : energyInvalidColor;
}

void TowerSpawnButton::OnTick() {
    // Unlocks, model switches and city levels change without a purse change.
    UpdateButton();
}

void TowerSpawnButton::OnClick() {
    if (const Towers::Tower* tower = m_Tower.get()) buttonTapped.Raise(tower);
}

void TowerSpawnButton::OnDrag(engine::PointerEvent& e) {
    const engine::UiRect* rect = m_RectTransform.get();
    const Towers::Tower* tower = m_Tower.get();
    if (!rect || !tower || !m_Purchasable) return;
    // Raised for each drag event outside the button, so one drag can raise it many times; the side
    // bar ignores repeats once GameUI has left its Normal state. Affordability is not tested here,
    // only m_Purchasable.
    if (!rect->screenBox().Contains(e.position)) draggedOff.Raise(tower);
}

void TowerSpawnButton::OnDestroy() {
    m_CurrencySub.Reset();
    m_ClickSub.Reset();
}

// ---------------------------------------------------------------- side bar

void BuildSidebar::EnableDeveloperTools(bool enabled) {
    DeveloperToolsFlag() = enabled;
}

bool BuildSidebar::developerTools() {
    return DeveloperToolsFlag();
}

void BuildSidebar::OnBeforeFirstTick() {
    // Keeps the authored caption while nothing is armed yet, since Disarm writes it back later. It
    // is read before the level check so that it is there even without a level.
    if (engine::Label* l = clearSaveLabel.get()) m_ClearLabelText = l->text;
    Level::LevelManager* lm = Level::LevelManager::instance.get();
    if (!lm) {
        engine::Log::Error("[UI] No level manager for tower list");
        return;
    }
    if (!towerSpawnButton || !lm->towerLibrary) return;
    engine::Entity* parent = buttonParent ? buttonParent.get() : &entity();
    // A null library entry still gets a button, but one without a tower, which raises neither taps
    // nor drags.
    for (const Towers::Tower* tower : *lm->towerLibrary) {
        engine::Entity* e = engine::Engine::instance().Instantiate(*towerSpawnButton, &parent->transform());
        auto* button = e ? e->GetComponent<TowerSpawnButton>() : nullptr;
        if (!button) continue;
        if (tower) e->name = "Spawn" + tower->towerName;
        button->InitializeButton(tower);
        // The entry keeps both subscriptions beside the button they belong to, so clearing
        // m_Buttons in OnDestroy discards them together.
        Listened l;
        l.button = button;
        l.tapped = button->buttonTapped.Subscribe(this, &BuildSidebar::OnButtonTapped);
        l.dragged = button->draggedOff.Subscribe(this, &BuildSidebar::OnButtonDraggedOff);
        m_Buttons.push_back(std::move(l));
    }
}

std::vector<TowerSpawnButton*> BuildSidebar::buttons() const {
    std::vector<TowerSpawnButton*> out;
    // Buttons whose reference no longer resolves are left out, so the result can be shorter than
    // m_Buttons.
    for (const Listened& l : m_Buttons)
        if (TowerSpawnButton* b = l.button.get()) out.push_back(b);
    return out;
}

void BuildSidebar::OnDestroy() {
    m_Buttons.clear();
}

void BuildSidebar::OnButtonTapped(const Towers::Tower*) {
    GameUI* ui = GameUI::instance.get();
    if (!ui) return;
    try {
        // A ghost still being placed is cancelled before the purchase starts. The tapped tower is
        // not passed on, so it has no say in what is bought; a logic_error from either call is
        // logged and goes no further.
        if (ui->isBuilding()) ui->CancelGhostPlacement(false);
        ui->purchaseTower();
    } catch (const std::logic_error& e) {
        engine::Log::Error(std::string("[UI] ") + e.what());
    }
}

void BuildSidebar::OnButtonDraggedOff(const Towers::Tower* tower) {
    GameUI* ui = GameUI::instance.get();
    if (!ui || !tower || ui->isBuilding() || ui->state() != GameUI::State::Normal) return;
    // A tower the player cannot buy is never carried off to be bought.
    if (!TowerSpawnButton::IsPurchasable(*tower, Profile())) return;
    try {
        // The events carry towers as const, while SetToDragMode takes a non-const pointer.
        ui->SetToDragMode(const_cast<Towers::Tower*>(tower));
    } catch (const std::logic_error& e) {
        engine::Log::Error(std::string("[UI] ") + e.what());
    }
}

bool BuildSidebar::Allowed(const char* what) const {
    if (developerTools()) return true;
    engine::Log::Warning(std::string("[UI] ") + what + " is a developer tool; it is switched off");
    return false;
}

void BuildSidebar::StartWaveButtonPressed() {
    // Disarming comes before the permission check, so pressing another developer button cancels a
    // pending reset even when that button is then refused.
    Disarm();
    if (!Allowed("Start wave")) return;
    if (Level::LevelManager* lm = Level::LevelManager::instance.get()) lm->BuildingCompleted();
}

void BuildSidebar::AddCurrency(int amount) {
    Disarm();
    if (!Allowed("Add currency")) return;
    if (Level::LevelManager* lm = Level::LevelManager::instance.get(); lm && lm->currency)
        lm->currency->AddCurrency(amount, nullptr);
}

void BuildSidebar::Debug_AddTowerFragments() {
    Disarm();
    if (!Allowed("The debug grant")) return;
    if (GameManager* profile = Profile()) profile->Debug_AddTowerFragments();
}

bool BuildSidebar::ClearSave() {
    if (!Allowed("Clear save")) return false;
    const double now = engine::Time::unscaledTime();
    // With confirmSeconds at 3 and a first press at 10.0, a press at 12.5 goes on to the reset,
    // while one at 13.5 only arms again from 13.5. The time is checked here as well as in OnTick,
    // so the result does not depend on which runs first in a frame.
    if (!m_ClearArmed || now - m_ClearArmedAt > confirmSeconds) {
        m_ClearArmed = true;
        m_ClearArmedAt = now;
        if (engine::Label* l = clearSaveLabel.get()) l->text = "再按清档";
        engine::Log::Warning("[UI] Clear save armed: press again within " +
                             std::to_string(static_cast<int>(confirmSeconds)) + " s to wipe the profile");
        return false;
    }
    // Disarmed before the profile is looked up, so the caption returns to normal even when there
    // is no profile to reset.
    Disarm();
    GameManager* profile = Profile();
    if (!profile) return false;
    const Level::LevelManager* lm = Level::LevelManager::instance.get();
    profile->ClearSave(lm ? lm->towerLibrary : nullptr);
    engine::Log::Warning("[UI] The profile was reset from the side bar");
    return true;
}

void BuildSidebar::Disarm() {
    // Unless armed, the label is left alone; this also keeps an early call from writing
    // m_ClearLabelText before it has been read.
    if (!m_ClearArmed) return;
    m_ClearArmed = false;
    if (engine::Label* l = clearSaveLabel.get()) l->text = m_ClearLabelText;
}

void BuildSidebar::OnTick() {
    // Lets an unanswered first press lapse and restores the caption without any further input.
    if (m_ClearArmed && engine::Time::unscaledTime() - m_ClearArmedAt > confirmSeconds) Disarm();
}

}  // namespace TowerDefense::UI
