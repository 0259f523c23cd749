#include "content/Places.h"

namespace content {

bool ScreenPointOfWidget(const std::string& name, glm::vec2& out, std::string& why);  // WidgetPlaces.cpp

bool ScreenPointOfPlace(const std::string& name, glm::vec2& out, std::string& why) {
    if (name.rfind("widget:", 0) == 0) return ScreenPointOfWidget(name.substr(7), out, why);
    why = "unknown place '" + name + "'";
    return false;
}

}  // namespace content
