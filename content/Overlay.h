#pragma once
#include <limits>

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
    // Nothing shown yet: a value no reading takes, not even "unknown" (-1).
    static constexpr int kNotShown = std::numeric_limits<int>::min();
    int m_ShownLevel = kNotShown, m_ShownGold = kNotShown, m_ShownFps = kNotShown;
};

// A canvas with the overlay on an entity that survives scene loads.
DebugOverlay* CreateDebugOverlay();

}  // namespace content
