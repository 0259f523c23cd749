/*
 * Drives the panel for a selected tower: its texts, its sell and upgrade buttons and its place on
 * screen. GameUI's selectionChanged leads to Show or Hide; Show stores the tower in m_Tower, on
 * which positioning, upgrade refresh and the late tick depend, and listens to the purse until
 * Hide. Upgrade and sell clicks go back to GameUI, which acts on its own selection.
 * TowerInfoDisplay fills the text block, partly from the tower's live level and partly from the
 * data of its level templates.
 */
#include "ui/level/TowerUI.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "level/LevelManager.h"
#include "progression/GameManager.h"
#include "towers/Affectors.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"
#include "ui/common/Format.h"

namespace TowerDefense::UI {

namespace {

Core::Economy::Currency* Purse() {
    return Level::LevelManager::instanceExists() ? Level::LevelManager::instance->currency.get()
                                                 : nullptr;
}

// Level data is read from the template's prototype, so a level not yet built can be described too.
// Null comes back for an index outside the list, an empty entry or a prototype without a
// TowerLevel, which lets callers ask for currentLevel + 1 at the last level.
const Towers::TowerLevelData* DataOf(const Towers::Tower& tower, int level) {
    if (level < 0 || level >= static_cast<int>(tower.levels.size())) return nullptr;
    const engine::Template* t = tower.levels[static_cast<size_t>(level)];
    const Towers::TowerLevel* l = t ? t->GetPrototypeComponent<Towers::TowerLevel>() : nullptr;
    return l ? l->levelData : nullptr;
}

// The cast matters for bytes of 128 and above, such as those of Chinese text: as negative chars
// they would be undefined input to toupper. In the C locale they pass unchanged.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---------------------------------------------------------------- info block

void TowerInfoDisplay::DisplayText(engine::Label* text, const std::string& value) {
    if (text) text->text = value;
}

// The damage a hit really does is the profile's pair (level, stars, badges), not the shot's
// authored damage, which every hit replaces; the figure per second is that pair times the
// shots per second, in the suffixes the damage figures use.
std::string TowerInfoDisplay::DpsText(const Towers::Tower& tower) {
    Towers::TowerLevel* level = tower.currentTowerLevel.get();
    if (!level) return "0";
    // A damage of 2.5 at 2 shots per second gives 5 in the same magnitude. Without a damage pair
    // the level's own figure is used, with two decimals.
    if (tower.SimplifyDamage > 0)
        return FormatMagnitude(tower.SimplifyDamage * level->GetTowerFireRate(),
                               tower.SimplifyMagnitude);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", level->GetTowerDps());
    return buffer;
}

// The widest provider counts: reaches of 4 and 6.5 read "6.5". A tower with no live level reads
// "0.0".
std::string TowerInfoDisplay::RangeText(const Towers::Tower& tower) {
    Towers::TowerLevel* level = tower.currentTowerLevel.get();
    float radius = 0;
    if (level)
        for (Affectors::ITowerRadiusProvider* p : level->GetRadiusVisualizers())
            radius = std::max(radius, p->effectRadius());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", radius);
    return buffer;
}

void TowerInfoDisplay::Show(const Towers::Tower* tower) {
    if (tower) Show(tower, tower->currentLevel);
}

// levelOfTower chooses the description, the template's maximum health and the next cost. Name,
// damage, level number, sell price and range describe the tower as it stands, whichever level is
// passed. An index outside the list changes no text.
void TowerInfoDisplay::Show(const Towers::Tower* tower, int levelOfTower) {
    if (!tower || levelOfTower < 0 || levelOfTower >= static_cast<int>(tower->levels.size()))
        return;
    const Towers::TowerLevelData* data = DataOf(*tower, levelOfTower);
    // The player reads the tower's Chinese name; the inner name is the save's key.
    DisplayText(towerName.get(), tower->cnName.empty() ? tower->towerName : tower->cnName);
    DisplayText(description.get(), data ? data->description : "");
    DisplayText(dps.get(), "每秒伤害 " + DpsText(*tower));
    // The level a player sees on the slot's label: the merges, not the level entity.
    DisplayText(level.get(), "等级 " + std::to_string(tower->currentNewLevel + 1));
    // The cast cuts the fraction off, so 37.8 health reads 37.
    DisplayText(health.get(),
                "生命 " + std::to_string(static_cast<int>(tower->configuration.currentHealth)) +
                    "/" + std::to_string(data ? data->maxHealth
                                              : static_cast<int>(tower->configuration.maxHealth)));
    DisplayText(dimensions.get(),
                std::to_string(tower->dimensions.x) + ", " + std::to_string(tower->dimensions.y));
    if (const Towers::TowerLevelData* next = DataOf(*tower, levelOfTower + 1))
        DisplayText(upgradeCost.get(), std::to_string(next->cost));
    DisplayText(sellPrice.get(), std::to_string(tower->GetSellLevel()));
    DisplayText(range.get(), "射程 " + RangeText(*tower));
}

// ---------------------------------------------------------------- panel

void TowerUI::OnCreate() {
    m_Canvas = GetComponent<engine::Canvas>();
}

void TowerUI::OnBeforeFirstTick() {
    m_GameCamera = engine::Camera::main();
    // The buttons are known by now however the panel was built (a scene's builder sets them
    // before creation, code building into a live scene after it).
    if (engine::Button* b = sellButton.get())
        m_SellSub = b->onClick.Subscribe(this, &TowerUI::AskSellConfirmation);
    if (engine::Button* b = sellConfirmButton.get())
        m_SellConfirmSub = b->onClick.Subscribe(this, &TowerUI::SellButtonClick);
    if (engine::Button* b = upgradeButton.get())
        m_UpgradeSub = b->onClick.Subscribe(this, &TowerUI::UpgradeButtonClick);
    // In the Normal state closing goes through GameUI, so the selection ends along with the panel;
    // in other states the panel just hides.
    if (engine::Button* b = closeButton.get())
        m_CloseSub = b->onClick.Subscribe([this] {
            if (GameUI* ui = GameUI::instance.get(); ui && ui->state() == GameUI::State::Normal)
                ui->DeselectTower();
            else
                Hide();
        });
    if (engine::Canvas* c = m_Canvas.get()) c->SetEnabled(false);
    if (GameUI* ui = GameUI::instance.get()) {
        m_SelectionSub = ui->selectionChanged.Subscribe(this, &TowerUI::OnUISelectionChanged);
        m_StateSub = ui->stateChanged.Subscribe(this, &TowerUI::OnGameUIStateChanged);
        if (!ui->towerUI) ui->towerUI = this;
    }
}

void TowerUI::OnDestroy() {
    m_SelectionSub.Reset();
    m_StateSub.Reset();
    m_CurrencySub.Reset();
    m_SellSub.Reset();
    m_SellConfirmSub.Reset();
    m_UpgradeSub.Reset();
    m_CloseSub.Reset();
}

bool TowerUI::isShown() const {
    const engine::Canvas* c = m_Canvas.get();
    return m_Tower && c && c->enabled();
}

void TowerUI::OnUISelectionChanged(Towers::Tower* tower) {
    if (tower) {
        Show(tower);
    } else {
        Hide();
    }
}

void TowerUI::OnGameUIStateChanged(GameUI::State, GameUI::State newState) {
    if (newState == GameUI::State::GameOver) Hide();
}

void TowerUI::Show(Towers::Tower* tower) {
    if (!tower) return;
    m_Tower = tower;
    if (!m_GameCamera) m_GameCamera = engine::Camera::main();
    // Placed before the canvas is enabled, so the panel does not appear at its previous tower's
    // spot. It reads m_Tower, which must be set by now.
    AdjustPosition();
    if (engine::Canvas* c = m_Canvas.get()) c->SetEnabled(true);
    const int sale = tower->GetSellLevel();
    if (engine::Button* b = sellButton.get()) b->entity().SetActive(sale > 0);
    if (engine::Label* l = sellLabel.get()) l->text = "出售 +" + std::to_string(sale);
    if (engine::Button* b = upgradeButton.get()) b->entity().SetActive(!tower->isAtMaxLevel());
    if (engine::Label* l = upgradeLabel.get())
        l->text = "升级 " + std::to_string(tower->GetCostForNextLevel());
    RefreshUpgrade();
    if (!tower->isAtMaxLevel())
        if (const Towers::TowerLevelData* next = DataOf(*tower, tower->currentLevel + 1))
            if (engine::Label* l = upgradeDescription.get()) l->text = Upper(next->upgradeDescription);
    // Show can run again for another tower while the panel is open; dropping the old subscription
    // first leaves none behind when there is no purse.
    m_CurrencySub.Reset();
    if (Core::Economy::Currency* purse = Purse())
        m_CurrencySub = purse->currencyChanged.Subscribe(this, &TowerUI::OnCurrencyChanged);
    if (TowerInfoDisplay* info = towerInfoDisplay.get()) info->Show(tower);
    ShowConfirmations(false);
}

void TowerUI::Hide() {
    m_Tower.Reset();
    if (GameUI* ui = GameUI::instance.get()) ui->HideRadiusVisualizer();
    if (engine::Canvas* c = m_Canvas.get()) c->SetEnabled(false);
    m_CurrencySub.Reset();
    ShowConfirmations(false);
}

// Run on showing and on each purse change, with the cost asked anew; no purse disables the button.
void TowerUI::RefreshUpgrade() {
    Towers::Tower* tower = m_Tower.get();
    engine::Button* b = upgradeButton.get();
    if (!tower || !b) return;
    const Core::Economy::Currency* purse = Purse();
    b->interactable = purse && purse->CanAfford(tower->GetCostForNextLevel());
}

void TowerUI::OnCurrencyChanged() {
    RefreshUpgrade();
}

void TowerUI::ShowConfirmations(bool shown) {
    for (const auto& ref : confirmationButtons)
        if (engine::Entity* e = ref.get()) e->SetActive(shown);
    // The sell button gives way to its confirmation and comes back with the next showing.
    if (shown)
        if (engine::Button* b = sellButton.get()) b->entity().SetActive(false);
}

void TowerUI::AskSellConfirmation() {
    if (m_Tower) ShowConfirmations(true);
}

// The state is checked at the click, since the panel can stay visible after GameUI has left
// Normal: of the state changes, GameOver alone hides it.
void TowerUI::UpgradeButtonClick() {
    GameUI* ui = GameUI::instance.get();
    if (!ui || ui->state() != GameUI::State::Normal || !ui->isTowerSelected()) return;
    ui->UpgradeSelectedTower();
}

void TowerUI::SellButtonClick() {
    GameUI* ui = GameUI::instance.get();
    if (!ui || ui->state() != GameUI::State::Normal || !ui->isTowerSelected()) return;
    ui->SellSelectedTower();
}

// Works in canvas units with y growing upward and computes the panel's centre from the tower's
// projected position. With the tower, panel, camera or canvas missing, the panel stays where it
// was.
void TowerUI::AdjustPosition() {
    Towers::Tower* tower = m_Tower.get();
    engine::UiRect* panel = panelRectTransform.get();
    engine::Camera* camera = m_GameCamera.get();
    engine::Canvas* canvas = m_Canvas.get();
    if (!tower || !panel || !camera || !canvas) return;
    const glm::vec3 screen = camera->WorldToScreenPoint(tower->transform().position());
    const glm::vec2 at = canvas->ScreenToCanvas({screen.x, screen.y});
    const glm::vec2 area = canvas->canvasSize();
    const glm::vec2 half = panel->size * 0.5f;
    constexpr float kMargin = 12;
    // Below a tower in the upper half of the screen, above one in the lower half, unless only
    // the other side has room between the band at the top and the panel at the bottom.
    const float above = at.y + towerGap + half.y, below = at.y - towerGap - half.y;
    const bool fitsAbove = above + half.y <= area.y - topReserved;
    const bool fitsBelow = below - half.y >= bottomReserved;
    const bool preferBelow = at.y > area.y * 0.5f;
    // Take a canvas 1000 high with 100 reserved on top and 200 at the bottom, a panel 200 high and
    // a gap of 20. A tower at 700 prefers below, and 580 - 100 = 480 clears 200, so y is 580. A
    // tower at 400 would reach down to 280 - 100 = 180, too low, so it gets 520 above. If neither
    // side fits, below is taken and the clamp moves it.
    float y = fitsBelow && (preferBelow || !fitsAbove) ? below : fitsAbove ? above : below;
    // std::clamp needs a lower bound no greater than the upper; the inner max ensures that when
    // the panel is larger than its space, here and for x. On an area 400 wide, a half width of 250
    // makes both x bounds 262.
    y = std::clamp(y, half.y + kMargin, std::max(half.y + kMargin, area.y - topReserved - half.y));
    const float x = std::clamp(at.x, half.x + kMargin, std::max(half.x + kMargin, area.x - half.x - kMargin));
    // Anchors at the lower left corner and a centred pivot make position mean the centre computed
    // above.
    panel->anchorMin = panel->anchorMax = {0, 0};
    panel->pivot = {0.5f, 0.5f};
    panel->position = {x, y};
}

void TowerUI::OnLateTick() {
    // The camera pans and zooms under a shown panel; the panel keeps to its tower.
    if (m_Tower) AdjustPosition();
}

}  // namespace TowerDefense::UI
