#pragma once
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace content {

// A small read-out in the top-left corner of the window: the level number, the gold of the
// level purse and the frames per second. F3 shows and hides it.
class DebugOverlay : public engine::Component {
public:
    void OnCreate() override;
    void OnTick() override;

    bool shown() const;
    // The labels, for tests.
    engine::Label* levelLabel = nullptr;
    engine::Label* goldLabel = nullptr;
    engine::Label* fpsLabel = nullptr;

private:
    engine::Canvas* m_Canvas = nullptr;
    float m_FpsTime = 0;
    int m_FpsFrames = 0;
    float m_Fps = 0;
    int m_ShownLevel = -1, m_ShownGold = -1, m_ShownFps = -1;
};

// A canvas with the overlay on an entity that survives scene loads.
DebugOverlay* CreateDebugOverlay();

}  // namespace content
