/*
 * Keeps three level read-outs on screen: gold, waves and home base health. Each finds the
 * LevelManager before its first tick, subscribes to the event for its value and redraws from the
 * current state, so the handlers use no value from the event. WaveUI also polls every tick,
 * because its bar and elimination count move between wave changes. Labels and images are optional,
 * and a missing one is skipped.
 */
#include "ui/level/ReadOuts.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "level/LevelManager.h"
#include "level/PlayerHomeBase.h"
#include "level/WaveManager.h"
#include "platform/core/log.h"

namespace TowerDefense::UI {

using TowerDefense::Level::LevelManager;

// ------------------------------------------------------------------ CurrencyUI

void CurrencyUI::OnBeforeFirstTick() {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm || !lm->currency) {
        engine::Log::Error("[UI] No level manager to get currency from");
        return;
    }
    // The event reports later changes, so the opening amount is drawn by the call after it.
    m_Sub = lm->currency->currencyChanged.Subscribe(this, &CurrencyUI::UpdateDisplay);
    UpdateDisplay();
}

void CurrencyUI::UpdateDisplay() {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm || !lm->currency) return;
    if (engine::Label* l = display.get()) l->text = std::to_string(lm->currency->currentCurrency);
}

// ------------------------------------------------------------------ WaveUI

void WaveUI::SetShown(bool shown) {
    if (engine::Canvas* c = m_Canvas.get()) c->SetEnabled(shown);
    if (engine::UiGroup* g = m_Group.get()) g->alpha = shown ? 1.0f : 0.0f;
}

void WaveUI::OnBeforeFirstTick() {
    m_Canvas = GetComponent<engine::Canvas>();
    m_Group = GetComponent<engine::UiGroup>();
    SetShown(false);
    LevelManager* lm = LevelManager::instance.get();
    Level::WaveManager* wm = lm ? lm->waveManager.get() : nullptr;
    if (!wm) return;
    // Read once and kept: OnWaveChanged prints this number and does not ask for the total again.
    m_TotalWaves = wm->totalWaves();
    m_Sub = wm->waveChanged.Subscribe(this, &WaveUI::OnWaveChanged);
    // A level that started within its own creation changed its wave before this tick.
    if (lm->levelState == Level::LevelState::SpawningEnemies) OnWaveChanged();
}

void WaveUI::OnWaveChanged() {
    SetShown(true);
    LevelManager* lm = LevelManager::instance.get();
    Level::WaveManager* wm = lm ? lm->waveManager.get() : nullptr;
    if (!wm) return;
    if (engine::Label* l = display.get())
        l->text = std::to_string(wm->waveNumber()) + "/" + std::to_string(m_TotalWaves);
}

void WaveUI::OnTick() {
    LevelManager* lm = LevelManager::instance.get();
    Level::WaveManager* wm = lm ? lm->waveManager.get() : nullptr;
    if (!wm) return;
    // Eliminations come from the first entry of waves; with no entry both counts are 0 and the
    // label reads "击败 0/0".
    const Level::Wave* wave = wm->waves.empty() ? nullptr : wm->waves[0].get();
    const int kills = wave ? wave->EliminateAgentNum : 0;
    const int agents = wave ? wave->AgentNum : 0;
    if (engine::Image* fill = waveFillImage.get()) {
        float f = wm->waveProgress();
        // 5 of 12 eliminated fills 0.4167 of the bar; without the cast the integer division would
        // give 0. No agents means an empty bar.
        if (fillByEliminations) f = agents > 0 ? static_cast<float>(kills) / agents : 0.0f;
        // A NaN or infinite progress empties the bar, and finite values are held within 0 to 1.
        fill->fillAmount = std::isfinite(f) ? std::fmin(1.0f, std::fmax(0.0f, f)) : 0.0f;
    }
    if (engine::Label* k = killsDisplay.get(); k && (kills != m_ShownKills || agents != m_ShownAgents)) {
        m_ShownKills = kills;
        m_ShownAgents = agents;
        // Formatted in place: the label keeps its buffer, so a kill costs no allocation.
        char line[48];
        // In UTF-8 the longest line takes 31 bytes with its terminator (7 for the word and space,
        // two ints of 11 characters, a slash), so 48 suffice.
        std::snprintf(line, sizeof(line), "击败 %d/%d", kills, agents);
        k->text.assign(line);
    }
}

// ------------------------------------------------------------------ PlayerBaseHealth

void PlayerBaseHealth::OnBeforeFirstTick() {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm) return;
    // Every base: a level with two bases loses health at either.
    for (const auto& base : lm->homeBases)
        if (Level::PlayerHomeBase* b = base.get())
            m_Subs.push_back(b->configuration.healthChanged.Subscribe(this, &PlayerBaseHealth::OnDamaged));
    Refresh();
}

void PlayerBaseHealth::OnDamaged(Core::Health::HealthChangeInfo) {
    Refresh();
}

void PlayerBaseHealth::Refresh() {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm) return;
    const float health = lm->GetAllHomeBasesHealth();
    if (engine::Label* l = display.get()) {
        std::ostringstream out;
        // The classic locale keeps the decimal point and adds no digit grouping, whatever the
        // global locale is.
        out.imbue(std::locale::classic());
        out << health;
        l->text = out.str();
    }
    if (engine::Image* fill = healthFill.get()) {
        float max = 0;
        // The maximum is summed over the bases that still exist: 30 health left on two bases of 20
        // fills 30 / 40 = 0.75. A sum of 0 gives an empty bar instead of a division by zero.
        for (const auto& base : lm->homeBases)
            if (base) max += base->configuration.maxHealth;
        fill->fillAmount = max > 0 ? std::fmin(1.0f, std::fmax(0.0f, health / max)) : 0.0f;
    }
}

}  // namespace TowerDefense::UI
