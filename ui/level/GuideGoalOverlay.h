#pragma once
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

// The first level's goal ("消灭本关全部敌人即可过关"), shown over a darkened screen with the wave
// progress bar left clear: the closing step of the level-0 guide. It waits until the guide's
// hint cards are done and the first wave runs, so the player never meets two guides at once;
// its button sends it away for this visit.
class GuideGoalOverlay : public engine::Component {
public:
    // The overlay with its hole, text and button; hidden until its turn.
    engine::Ref<engine::Entity> overlay;
    engine::Ref<engine::Button> okButton;

    void OnCreate() override;
    void OnTick() override;
    void OnDestroy() override { m_Sub.Reset(); }
    void Dismiss();

    bool shown() const;
    bool dismissed() const { return m_Dismissed; }
    // Whether its turn has come: no guide step on screen and the level's fight under way.
    static bool Ready();

private:
    engine::Subscription m_Sub;
    bool m_Dismissed = false;
};

}  // namespace TowerDefense::UI
