/*
 * Holds the arithmetic of widget rectangles, the scaling of canvases to the screen, and the cached
 * text layout of labels. Canvases enter a shared list when activated and leave it when
 * deactivated; the layout pass reads that list and writes each rectangle's origin, scale and
 * canvas. The box conversions here use those stored results, so they are only as fresh as the last
 * layout.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"

namespace engine {

UiBox UiBox::Intersect(const UiBox& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    // Boxes that do not overlap give a width or height of 0, not a negative one.
    return UiBox{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void UiRect::Anchor(glm::vec2 a, glm::vec2 offset, glm::vec2 widgetSize) {
    anchorMin = anchorMax = pivot = a;
    position = offset;
    size = widgetSize;
}

void UiRect::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // Margins become a negative size and a shift of the centre. Left 10 and right 30 in a parent
    // 200 wide give size -40 and position -10: 160 wide, centred at 90, so from 10 to 170.
    size = {-(left + right), -(bottom + top)};
    position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

UiBox UiRect::canvasBox() const {
    // A negative scale swaps the two corners, hence the min and abs below.
    const glm::vec2 a = LocalToCanvas(m_Rect.min());
    const glm::vec2 b = LocalToCanvas(m_Rect.max());
    return UiBox{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

UiBox UiRect::screenBox() const {
    const float s = m_Canvas ? m_Canvas->scaleFactor() : 1.0f;
    const UiBox c = canvasBox();
    return UiBox{c.x * s, c.y * s, c.width * s, c.height * s};
}

UiBox UiRect::BoxIn(glm::vec2 parentSize) const {
    const glm::vec2 amin = anchorMin * parentSize;
    const glm::vec2 amax = anchorMax * parentSize;
    const glm::vec2 sz = (amax - amin) + size;
    const glm::vec2 pivotPos = amin + (amax - amin) * pivot + position;
    const glm::vec2 sc(transform().localScale());
    // The entity's own scale shrinks or grows the box about the pivot: size 100, pivot 0.5 and
    // scale 0.5 around 200 give 175 to 225.
    const glm::vec2 mn = pivotPos - pivot * sz * sc;
    return UiBox{mn.x, mn.y, sz.x * sc.x, sz.y * sc.y};
}

// --- Canvas ---

namespace {
std::vector<Ref<Canvas>>& LiveCanvases() {
    static std::vector<Ref<Canvas>> list;
    return list;
}
uint64_t g_CanvasSequence = 0;
}  // namespace

std::vector<Ref<Canvas>>& CanvasRegistry() {
    return LiveCanvases();
}

void Canvas::OnCreate() {
    if (!GetComponent<UiRect>()) entity().AddComponent<UiRect>();
}

void Canvas::OnActivate() {
    // A fresh number on every activation puts a reactivated canvas after the others of equal sort
    // order.
    m_Sequence = ++g_CanvasSequence;
    LiveCanvases().emplace_back(this);
    if (Engine::exists()) Engine::instance().Service<UiSystem>().Invalidate();
}

void Canvas::OnDeactivate() {
    std::erase_if(LiveCanvases(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

bool Canvas::isRoot() const {
    for (Entity* e = entity().parent(); e; e = e->parent())
        if (e->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::ScaleFor(glm::vec2 reference, float match, glm::vec2 screen) {
    if (reference.x <= 0 || reference.y <= 0) return 1.0f;
    const float lw = std::log2(screen.x / reference.x);
    const float lh = std::log2(screen.y / reference.y);
    const float m = std::clamp(match, 0.0f, 1.0f);
    // Blending logarithms lets opposite ratios cancel: a screen twice as wide and half as high as
    // the reference gives 1 and -1, so a match of 0.5 yields a scale of 1.
    return std::exp2(lw + (lh - lw) * m);
}

float Canvas::scaleFactor() const {
    if (!isRoot()) {
        // A nested canvas takes the factor of its root, so its own reference size and match have
        // no effect.
        for (Entity* e = entity().parent(); e; e = e->parent())
            if (Canvas* c = e->GetComponent<Canvas>(); c && c->isRoot()) return c->scaleFactor();
    }
    return ScaleFor(referenceSize, matchHeight, Screen::size());
}

glm::vec2 Canvas::canvasSize() const {
    return Screen::size() / scaleFactor();
}

// --- Image ---

void Image::SetSprite(const std::string& name) {
    sprite = name.empty() ? nullptr : Sprites::Find(name);
}

// --- Label ---

const TextLayout& Label::layout(float boxWidth, float boxHeight) const {
    const uint32_t fontVersion = Fonts::version();
    // Every input of the text layout is compared, the font version included, so a changed font
    // also forces a new layout. There is one cache slot: a call with another box overwrites the
    // layout returned earlier.
    if (m_CachedText != text || m_CachedSize != fontSize || m_CachedW != boxWidth ||
        m_CachedH != boxHeight || m_CachedAlign != alignment || m_CachedWrap != wrap ||
        m_CachedSpacing != lineSpacing || m_CachedFont != fontVersion) {
        m_CachedText = text;
        m_CachedSize = fontSize;
        m_CachedW = boxWidth;
        m_CachedH = boxHeight;
        m_CachedAlign = alignment;
        m_CachedWrap = wrap;
        m_CachedSpacing = lineSpacing;
        m_CachedFont = fontVersion;
        DecodeUtf8(text, m_Decoded);
        TextSettings st;
        st.size = fontSize;
        st.alignment = alignment;
        st.wrap = wrap;
        st.lineSpacing = lineSpacing;
        st.boxWidth = boxWidth;
        st.boxHeight = boxHeight;
        LayoutText(Fonts::current(), m_Decoded, st, m_Layout);
    }
    return m_Layout;
}

TextSize Label::Measure() const {
    const UiRect* r = GetComponent<UiRect>();
    const float w = r ? r->rect().width : 0;
    const float h = r ? r->rect().height : 0;
    const TextLayout& l = layout(w, h);
    return TextSize{l.width, l.height, static_cast<int>(l.lineWidths.size())};
}

}  // namespace engine
