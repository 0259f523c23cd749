#include "content/Places.h"

namespace content {

bool ScreenPointOfPlace(const std::string& name, glm::vec2&, std::string& why) {
    why = "unknown place '" + name + "'";
    return false;
}

}  // namespace content
