#pragma once
#include "platform/core/engine.h"
#include "platform/core/render_data.h"

namespace TowerDefense::Effects {

// What a status effect's visual shows on its host.
enum class StatusLook { None, Frozen, Slowed, Poisoned, Uplift, Inspire };

// The look the status visual `fx` should show: that of the effect on fx's parent whose visual
// fx is. A slow whose strongest factor stops the agent (below 5 %) reads as frozen.
StatusLook StatusLookOf(const engine::Entity& fx);

// One pooled visual serves every timed effect (slows, poison, a tower's boosts): the effects
// all take the build flow's one slow-effect template, so the visual finds out for itself what
// it stands for, each frame, and shows the matching child. A slow that later turns into a
// freeze (a frost badge striking an agent already slowed) changes its look without a second
// visual. The frozen look is fitted around the host's own shape; each look's mark (an icon)
// sits at the host's shoulder, where the face and health bar leave room.
class StatusEffectLook final : public engine::Component {
public:
    // Children, one per look; any may be empty.
    engine::Ref<engine::Entity> frozen, slowed, poisoned, uplift, inspire;
    // The ice around a frozen agent: sized to the agent's shape each time it is shown.
    engine::Ref<engine::ShapeRenderer> ice;

    void OnCreate() override;
    void OnActivate() override {
        m_Owner.Reset();
        Show(StatusLook::None);
    }
    void OnTick() override;
    StatusLook shown() const { return m_Shown; }

private:
    void Show(StatusLook look);
    void FitIce();
    // The shown child's mark (a world label) beside the top of the host's shape.
    void PlaceMark(engine::Entity& child);
    StatusLook m_Shown = StatusLook::None;
    // The effect found holding this visual, and what it is: a held visual keeps one owner for
    // its whole time on a host, so a frame only asks that owner again (a slow may turn into a
    // freeze) instead of scanning every component of the host.
    engine::Ref<engine::Component> m_Owner;
    StatusLook m_OwnerKind = StatusLook::None;
};

}  // namespace TowerDefense::Effects
