#pragma once
#include <glm/glm.hpp>

#include "platform/ui/ui.h"

namespace engine {

// Places the widget's active children in a row (left to right) or a column (top to bottom)
// at each layout, in child order, `spacing` apart inside the padding. Each child keeps its
// own size; across the row it sits at `childAlignment` (0 bottom or left, 1 top or right) or,
// with expandCross, fills the inner span. With fitContent the widget's own size along the row
// becomes the children's extent (scroll contents grow with their entries); otherwise the row
// sits at `alongAlignment` inside the widget (0 start, 0.5 centred, 1 end).
class LayoutGroup final : public Component {
public:
    enum class Axis { Horizontal, Vertical };
    Axis axis = Axis::Horizontal;
    float spacing = 0;
    float paddingLeft = 0, paddingBottom = 0, paddingRight = 0, paddingTop = 0;
    float childAlignment = 0.5f;
    float alongAlignment = 0;
    bool expandCross = false;
    bool fitContent = false;

    // The children's extent along the row, padding included.
    float ContentLength() const;
    // Called by the layout pass: fits the own size (fitContent) before the widget is placed,
    // then places the children inside the placed rectangle.
    void FitSize(UiRect& own) const;
    void Arrange(const UiRect& own) const;
};

}  // namespace engine
