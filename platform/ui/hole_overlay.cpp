/*
 * Darkens a rectangle around a hole by fitting four band children to its sides and four thin frame
 * children along its inner edge. OnCreate makes these children once; after that Place moves and
 * resizes them on each late tick. Drawing and the pointer test both ask hole(), so they agree on
 * where the opening is. It answers in canvas units, which Place converts to the overlay's own.
 */
#include "platform/ui/hole_overlay.h"

#include <algorithm>

#include "platform/ui/ui_system.h"

namespace engine {

namespace {
// Anchors and pivot at zero make position the lower-left corner, which Place relies on.
UiRect* Band(Entity& parent, const char* name, Color color) {
    Entity* e = parent.CreateChild(name);
    auto* r = e->AddComponent<UiRect>();
    r->anchorMin = r->anchorMax = r->pivot = glm::vec2(0.0f);
    e->AddComponent<Image>()->color = color;
    return r;
}
}  // namespace

void HoleOverlay::OnCreate() {
    static const char* names[4] = {"HoleBandBottom", "HoleBandTop", "HoleBandLeft",
                                   "HoleBandRight"};
    for (int i = 0; i < 4; ++i) m_Bands[i] = Band(entity(), names[i], color);
    for (int i = 0; i < 4; ++i) {
        UiRect* f = Band(entity(), "HoleFrame", frameColor);
        // The frame marks the hole but must not close it.
        f->GetComponent<Image>()->raycastTarget = false;
        m_Frame[i] = f;
    }
    // The bands are the overlay's backdrop: what it holds (a text, its own button) draws and
    // takes the pointer over them, although the bands are made after it.
    for (int i = 0; i < 4; ++i) m_Bands[i]->transform().SetSiblingIndex(i);
    // Indices 4 to 7 put the frame above the bands and still beneath the overlay's other children.
    for (int i = 0; i < 4; ++i) m_Frame[i]->transform().SetSiblingIndex(4 + i);
    Place();
}

void HoleOverlay::ShowBands(bool shown) {
    for (auto* list : {&m_Bands, &m_Frame})
        for (auto& r : *list)
            if (UiRect* rect = r.get()) rect->entity().SetActive(shown);
}

// Reads the target afresh on each call and falls back to holeBox while the target is gone or not
// visible. The margin widens either one: x 100 and width 50 become 92 and 66 with a margin of 8.
UiBox HoleOverlay::hole() const {
    UiBox h = holeBox;
    if (const UiRect* t = target.get(); t && t->visible()) h = t->canvasBox();
    h.x -= margin;
    h.y -= margin;
    h.width += 2 * margin;
    h.height += 2 * margin;
    return h;
}

bool HoleOverlay::IsRaycastLocationValid(glm::vec2 screenPoint) const {
    if (!isActiveAndEnabled()) return false;
    const UiRect* own = GetComponent<UiRect>();
    const Canvas* canvas = own ? own->canvas() : nullptr;
    if (!canvas) return true;
    // The point comes in screen pixels, so it is brought to canvas units first.
    return !hole().Contains(screenPoint / canvas->scaleFactor());
}

void HoleOverlay::Place() {
    UiRect* own = GetComponent<UiRect>();
    if (!own || !own->canvas()) return;
    // Work in the overlay's own units, from its lower-left corner.
    const UiBox box = own->canvasBox();
    const glm::vec2 scale = own->canvasScale();
    const UiBox hc = hole();
    // Clipping to the overlay keeps the bands inside it. With the overlay at x 100 to 500, scale 2
    // and a hole at 200 to 300, lo.x is 50, hi.x 100 and full.x 200.
    const glm::vec2 lo = (glm::max(hc.min(), box.min()) - box.min()) / scale;
    const glm::vec2 hi = (glm::min(hc.max(), box.max()) - box.min()) / scale;
    const glm::vec2 full = box.size() / scale;
    const bool empty = hi.x <= lo.x || hi.y <= lo.y;
    auto set = [](UiRect* r, glm::vec2 at, glm::vec2 size) {
        if (!r) return;
        r->position = at;
        r->size = glm::max(size, glm::vec2(0.0f));
    };
    // With no hole left after clipping, the first band covers the whole overlay and the other
    // pieces shrink to nothing.
    if (empty) {
        set(m_Bands[0].get(), {0, 0}, full);
        for (int i = 1; i < 4; ++i) set(m_Bands[i].get(), {0, 0}, {0, 0});
        for (auto& f : m_Frame) set(f.get(), {0, 0}, {0, 0});
        return;
    }
    set(m_Bands[0].get(), {0, 0}, {full.x, lo.y});
    set(m_Bands[1].get(), {0, hi.y}, {full.x, full.y - hi.y});
    set(m_Bands[2].get(), {0, lo.y}, {lo.x, hi.y - lo.y});
    set(m_Bands[3].get(), {hi.x, lo.y}, {full.x - hi.x, hi.y - lo.y});
    for (auto& b : m_Bands)
        if (UiRect* r = b.get())
            if (Image* img = r->GetComponent<Image>()) img->color = color;
    // The strips lie inside the hole's edge and overlap at its corners.
    const float w = frameWidth;
    set(m_Frame[0].get(), {lo.x, lo.y}, {hi.x - lo.x, w});
    set(m_Frame[1].get(), {lo.x, hi.y - w}, {hi.x - lo.x, w});
    set(m_Frame[2].get(), {lo.x, lo.y}, {w, hi.y - lo.y});
    set(m_Frame[3].get(), {hi.x - w, lo.y}, {w, hi.y - lo.y});
    for (auto& f : m_Frame)
        if (UiRect* r = f.get())
            if (Image* img = r->GetComponent<Image>()) img->color = frameColor;
}

}  // namespace engine
