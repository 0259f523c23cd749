#pragma once
#include <string>

#include "level/LevelState.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace TowerDefense::UI {

// A short word in the top band when a level number is won ("胜利") or lost ("失败"). It fades
// by itself, hides nothing the player needs and takes no pointer: the battle goes on under it.
class LevelBanner : public engine::Component {
public:
    engine::Ref<engine::Label> text;
    engine::Color winColor = engine::Color::FromRGBA(0xffd54fff);
    engine::Color loseColor = engine::Color::FromRGBA(0xff6b5bff);
    float holdSeconds = 1.2f, fadeSeconds = 0.5f;

    void OnBeforeFirstTick() override;
    void OnTick() override;
    void Show(const std::string& word, engine::Color color);
    bool shown() const { return m_Left > 0; }

private:
    // A wave also completes 3 s after a loss, to start the level again: that is no win.
    void OnWaveCompleted() {
        if (!m_Lost) Show("胜利", winColor);
        m_Lost = false;
    }
    void OnLevelState(Level::LevelState from, Level::LevelState to);
    engine::Subscription m_WaveSub, m_StateSub;
    float m_Left = 0;
    bool m_Lost = false;
};

}  // namespace TowerDefense::UI
