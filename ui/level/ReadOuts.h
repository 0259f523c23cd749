#pragma once
#include <vector>

#include "health/Damageable.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace TowerDefense::UI {

// The level purse's gold as a whole number, refreshed on every change.
class CurrencyUI : public engine::Component {
public:
    engine::Ref<engine::Label> display;
    void OnBeforeFirstTick() override;
    void OnDestroy() override { m_Sub.Reset(); }
    void UpdateDisplay();

private:
    engine::Subscription m_Sub;
};

// The wave read-out: hidden until the first wave change, then "{0}/{1}" (wave number and
// total); its bar follows the wave's progress each frame. Beside that text it can show
// the level's eliminations ("击败 5/12"), and the bar can follow those instead of the spawns.
class WaveUI : public engine::Component {
public:
    engine::Ref<engine::Label> display;
    engine::Ref<engine::Image> waveFillImage;
    engine::Ref<engine::Label> killsDisplay;
    bool fillByEliminations = false;

    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnDestroy() override { m_Sub.Reset(); }
    void OnWaveChanged();

private:
    void SetShown(bool shown);
    engine::Ref<engine::Canvas> m_Canvas;
    engine::Ref<engine::UiGroup> m_Group;
    engine::Subscription m_Sub;
    int m_TotalWaves = 0;
    int m_ShownKills = -1, m_ShownAgents = -1;
};

// The home bases' health: the sum over every base, refreshed when any of them is damaged.
// Beside the number, an optional bar shows the share left.
class PlayerBaseHealth : public engine::Component {
public:
    engine::Ref<engine::Label> display;
    engine::Ref<engine::Image> healthFill;
    void OnBeforeFirstTick() override;
    void OnDestroy() override { m_Subs.clear(); }
    void Refresh();

private:
    void OnDamaged(Core::Health::HealthChangeInfo info);
    std::vector<engine::Subscription> m_Subs;
};

}  // namespace TowerDefense::UI
