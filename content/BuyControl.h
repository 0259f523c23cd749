#pragma once

namespace engine {
class Entity;
}

namespace content {
// Lets a buy button be dragged off: the drag carries the ghost of the tower a tap would have
// bought, and the drop buys it where it lands (a tap still buys into the bench).
void AddBuyDrag(engine::Entity& button);
}
