#pragma once
#include "platform/ui/ui.h"

namespace engine {

// A darkening overlay over its whole rectangle that leaves one rectangle clear: the hole
// follows a target widget (or a fixed canvas box). Pointers inside the hole pass through to
// the widgets beneath; anywhere else the overlay catches them. It is drawn as four bands
// around the hole (children it makes itself), so it needs nothing special from the renderer
// or the hit test, and a frame marks the hole's edge.
class HoleOverlay final : public Component {
public:
    Color color{0, 0, 0, 0.62f};
    Color frameColor{1.0f, 0.86f, 0.3f, 0.95f};
    float frameWidth = 6;  // canvas units; 0 draws no frame
    float margin = 8;      // the hole is this much larger than the target on every side
    Ref<UiRect> target;
    // Used when no target is set: the hole in canvas units.
    UiBox holeBox{0, 0, 0, 0};

    // True where the overlay catches the pointer: false inside the hole, and true
    // everywhere else while the overlay is active and enabled (false when it is not).
    bool IsRaycastLocationValid(glm::vec2 screenPoint) const;
    // The hole in canvas units after the last layout.
    UiBox hole() const;

    void OnCreate() override;
    void OnActivate() override { ShowBands(true); }
    void OnDeactivate() override { ShowBands(false); }
    void OnLateTick() override { Place(); }
    // Moves the bands around the hole now (done every frame after the ticks).
    void Place();

private:
    void ShowBands(bool shown);
    Ref<UiRect> m_Bands[4];
    Ref<UiRect> m_Frame[4];
};

}  // namespace engine
