#include "content/Overlay.h"

#include "input/KeyBindings.h"

#include <cmath>
#include <string>

#include "content/Presentation.h"
#include "level/LevelManager.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"
#include "progression/GameManager.h"

namespace content {

using TowerDefense::Level::LevelManager;

void DebugOverlay::OnCreate() {
    m_Canvas = GetComponent<engine::Canvas>();
    // A developer's tool: the top band shows the player's numbers, F3 shows these.
    if (m_Canvas) m_Canvas->SetEnabled(false);
    engine::Entity& root = entity();
    const glm::vec2 topLeft(0, 1);
    engine::Entity* panel =
        engine::UiBuild::Rect(root, "OverlayPanel", topLeft, {24, -24}, {400, 196});
    auto* bg = panel->AddComponent<engine::Image>();
    bg->SetSprite("panel");
    bg->raycastTarget = false;  // a read-out must not swallow taps meant for the game

    auto line = [&](const char* name, float y, const std::string& icon) {
        if (!icon.empty()) {
            auto* img =
                engine::UiBuild::AddImage(*panel, std::string(name) + "Icon", topLeft, {18, y},
                                          {44, 44}, engine::Color{1, 1, 1, 1}, icon);
            img->raycastTarget = false;
        }
        auto* l = engine::UiBuild::AddLabel(*panel, name, topLeft, {72, y + 4}, {310, 52}, "", 38,
                                            Palette::kText);
        l->alignment = engine::TextAnchor::MiddleLeft;
        l->wrap = false;
        l->shadowColor = engine::Color{0, 0, 0, 0.6f};
        return l;
    };
    levelLabel = line("OverlayLevel", -14, "level");
    goldLabel = line("OverlayGold", -72, "coin");
    fpsLabel = line("OverlayFps", -130, "");
    fpsLabel->GetComponent<engine::UiRect>()->position.x = 24;
    fpsLabel->color = engine::Color::FromRGBA(0x9ccc65ff);
}

bool DebugOverlay::shown() const {
    return m_Canvas && m_Canvas->enabled();
}

void DebugOverlay::OnTick() {
    if (engine::Input::GetKeyDown(Core::Input::Keys::kDebugOverlay) && m_Canvas)
        m_Canvas->SetEnabled(!m_Canvas->enabled());

    // Shown frames: at a higher game speed several game frames tick in one of them, and only
    // the first sees real time pass.
    const float dt = engine::Time::unscaledDeltaTime();
    if (dt <= 0) return;
    m_FpsTime += dt;
    ++m_FpsFrames;
    if (m_FpsTime >= 0.5f) {
        m_Fps = static_cast<float>(m_FpsFrames) / m_FpsTime;
        m_FpsTime = 0;
        m_FpsFrames = 0;
    }
    if (!shown()) return;

    int level = -1;
    if (GameManager* gm = GameManager::instance.get()) level = gm->GetLevelIndex();
    int gold = -1;
    if (LevelManager* lm = LevelManager::instance.get(); lm && lm->currency)
        gold = lm->currency->currentCurrency;
    else if (GameManager* gm = GameManager::instance.get())
        gold = gm->GetGoldCoin();
    const int fps = static_cast<int>(std::lround(m_Fps));

    // Texts change only when the numbers do, so a steady frame builds no strings.
    if (level != m_ShownLevel) {
        m_ShownLevel = level;
        // Players count levels from 1; the saved number counts from 0.
        levelLabel->text = level >= 0 ? "关卡 " + std::to_string(level + 1) : "关卡 —";
    }
    if (gold != m_ShownGold) {
        m_ShownGold = gold;
        goldLabel->text = gold >= 0 ? "金币 " + std::to_string(gold) : "金币 —";
    }
    if (fps != m_ShownFps) {
        m_ShownFps = fps;
        fpsLabel->text = "帧率 " + std::to_string(fps);
    }
}

DebugOverlay* CreateDebugOverlay() {
    engine::Entity* e = engine::UiBuild::Canvas("DebugOverlay", 1000);
    e->DontDestroyOnLoad();
    return e->AddComponent<DebugOverlay>();
}

}  // namespace content
