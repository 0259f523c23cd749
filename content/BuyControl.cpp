/*
 * Lets a drag that begins on a buy button pick up a randomly drawn tower. AddBuyDrag attaches the
 * handler; each drag start draws from the profile's unlocked towers and passes the result to the
 * level's GameUI.
 */
#include "content/BuyControl.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "progression/GameManager.h"
#include "ui/level/GameUI.h"

namespace content {

namespace {

using TowerDefense::UI::GameUI;

class BuyControl : public engine::PointerHandler {
public:
    // Asks for drag starts alone, so this handler takes no part in a tap.
    BuyControl() : PointerHandler(static_cast<uint32_t>(engine::PointerEventKind::DragStart)) {}

    void OnDragStart(engine::PointerEvent&) override {
        GameUI* ui = GameUI::instance.get();
        GameManager* profile = GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
        if (!ui || !profile || ui->state() != GameUI::State::Normal) return;
        // The tower a tap would have bought, drawn the same way.
        const int degree = profile->GetDegreeUnlock();
        // With nothing unlocked there is no range to draw an index from.
        if (degree <= 0) return;
        const TowerDefense::Towers::Tower* tower =
            profile->GetTowerChoiceIndex(engine::Random::Range(0, degree));
        if (!tower) return;
        try {
            // A logic_error from the UI ends here as a log line, so a refused drag does not unwind
            // into the event dispatch.
            ui->SetToDragMode(const_cast<TowerDefense::Towers::Tower*>(tower));
        } catch (const std::logic_error& e) {
            engine::Log::Error(std::string("[UI] ") + e.what());
        }
    }
};

}  // namespace

void AddBuyDrag(engine::Entity& button) {
    // Repeat calls leave a button with one handler.
    if (!button.GetComponent<BuyControl>()) button.AddComponent<BuyControl>();
}

}  // namespace content
