/*
 * Lines up an entity's children in a row or column. ContentLength adds up their lengths, FitSize
 * can write that sum into the group's own size, and Arrange then positions the children within the
 * group's rectangle. Fitting therefore has to come before arranging. Nothing is cached, so both
 * work from the children's present sizes.
 */
#include "platform/ui/layout_group.h"

namespace engine {

namespace {
// A child that fails this takes up neither length nor spacing.
bool Placed(const Entity& child) {
    return child.activeSelf() && child.GetComponent<UiRect>() != nullptr;
}
glm::vec2 ChildSize(const UiRect& r) {
    const glm::vec2 sc(r.transform().localScale());
    return r.size * sc;
}
}  // namespace

float LayoutGroup::ContentLength() const {
    const bool h = axis == Axis::Horizontal;
    float length = h ? paddingLeft + paddingRight : paddingTop + paddingBottom;
    int n = 0;
    for (const auto& child : entity().children()) {
        if (!Placed(*child)) continue;
        const glm::vec2 s = ChildSize(*child->GetComponent<UiRect>());
        length += h ? s.x : s.y;
        ++n;
    }
    // Gaps lie only between children: three of 50 with spacing 10 and padding 5 at both ends give
    // 180.
    if (n > 1) length += spacing * static_cast<float>(n - 1);
    return length;
}

void LayoutGroup::FitSize(UiRect& own) const {
    if (!fitContent || !enabled()) return;
    const float length = ContentLength();
    // Where the anchors differ along the axis, the size is left alone.
    if (axis == Axis::Horizontal && own.anchorMin.x == own.anchorMax.x) own.size.x = length;
    if (axis == Axis::Vertical && own.anchorMin.y == own.anchorMax.y) own.size.y = length;
}

void LayoutGroup::Arrange(const UiRect& own) const {
    if (!enabled()) return;
    const bool h = axis == Axis::Horizontal;
    const glm::vec2 size = own.rect().size();
    const float innerAlong =
        h ? size.x - paddingLeft - paddingRight : size.y - paddingTop - paddingBottom;
    const float innerCross =
        h ? size.y - paddingBottom - paddingTop : size.x - paddingLeft - paddingRight;
    const float content = ContentLength() - (h ? paddingLeft + paddingRight
                                               : paddingTop + paddingBottom);
    // Negative when the children overflow; they then start at the padding and run past the far
    // end.
    const float slack = innerAlong - content;
    // Distance from the start edge (left, or top for a column) to the next child.
    float cursor = (h ? paddingLeft : paddingTop) + (slack > 0 ? slack * alongAlignment : 0);
    for (const auto& child : entity().children()) {
        if (!Placed(*child)) continue;
        UiRect& r = *child->GetComponent<UiRect>();
        const glm::vec2 sc(r.transform().localScale());
        if (expandCross) {
            // Dividing by the child's scale makes its scaled size fill the span: 100 at scale 2
            // gives 50. This must precede the ChildSize call below, which reads the new size.
            const float scale = h ? sc.y : sc.x;
            const float span = scale != 0 ? innerCross / scale : innerCross;
            (h ? r.size.y : r.size.x) = span;
        }
        const glm::vec2 s = ChildSize(r);
        const float along = h ? s.x : s.y;
        const float cross = h ? s.y : s.x;
        const float crossStart = h ? paddingBottom : paddingLeft;
        const float crossPos = crossStart + (innerCross - cross) * childAlignment + cross * 0.5f;
        // Anchored at the lower-left corner: position is then the pivot from that corner.
        r.anchorMin = r.anchorMax = glm::vec2(0.0f);
        // A column's cursor runs down from the top while y runs up, hence the subtraction.
        const glm::vec2 centre = h ? glm::vec2(cursor + along * 0.5f, crossPos)
                                   : glm::vec2(crossPos, size.y - cursor - along * 0.5f);
        // Moves from the centre to the pivot: centre 80, size 40 and pivot 0 give 60.
        r.position = centre + (r.pivot - glm::vec2(0.5f)) * s;
        cursor += along + spacing;
    }
}

}  // namespace engine
