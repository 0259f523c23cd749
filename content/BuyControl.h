#pragma once

namespace content {

// The level's plain buy control (top right): a tap buys a random tower into the first free
// bench slot; dragging off it carries that tower's ghost, bought where it is dropped.
void BuildBuyControl();

}  // namespace content
