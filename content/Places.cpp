/*
 * Resolves a place name to a screen point. Names of widgets and the purchase button go to the
 * widget lookup. Other names split at the colon into a kind and a number, which pick one of the
 * build flow's placement areas, and the main camera projects that area's position.
 */
#include "content/Places.h"

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "ui/level/GameUI.h"

namespace content {

namespace {

using TowerDefense::Towers::Placement::TowePlacementStatus;

// Takes a whole decimal number from 0 to 1000 and leaves out alone otherwise: "12x" stops at the x
// and fails.
bool Index(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 1000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool ScreenPointOfWidget(const std::string& name, glm::vec2& out, std::string& why);  // WidgetPlaces.cpp

bool ScreenPointOfPlace(const std::string& name, glm::vec2& out, std::string& why) {
    if (name.rfind("widget:", 0) == 0) return ScreenPointOfWidget(name.substr(7), out, why);
    // The main screen's purchase button.
    if (name == "buy") return ScreenPointOfWidget("PurchaseTower", out, why);
    const TowerDefense::UI::GameUI* ui = TowerDefense::UI::GameUI::instance.get();
    engine::Camera* camera = engine::Camera::main();
    if (!ui || !camera) {
        why = "no level with placement areas to find '" + name + "' in";
        return false;
    }
    const size_t colon = name.find(':');
    const std::string kind = name.substr(0, colon);
    int n = 0;
    // The colon test must come first: npos + 1 wraps to 0, so the whole name would be parsed as
    // the number.
    if (kind != "sell" && (colon == std::string::npos || !Index(name.substr(colon + 1), n))) {
        why = "unknown place '" + name + "'";
        return false;
    }
    int seen = 0;
    for (const auto& ref : ui->m_PlacementAreaList) {
        const auto* area = ref.get();
        if (!area) continue;
        const TowePlacementStatus s = area->GetTowePlacementStatus();
        // Both states count as bench, so a slot changing between them keeps its number.
        const bool bench = s == TowePlacementStatus::ready || s == TowePlacementStatus::Close;
        const bool match = (kind == "bench" && bench) || (kind == "pad" && s == TowePlacementStatus::normal) ||
                           (kind == "sell" && s == TowePlacementStatus::Sell);
        if (!match) continue;
        // Numbers count from 0 over matching areas: "pad:2" passes two and takes the third.
        if (kind != "sell" && seen++ != n) continue;
        const glm::vec3 p = camera->WorldToScreenPoint(area->areaTransform().position());
        out = glm::vec2(p.x, p.y);
        return true;
    }
    why = "unknown place '" + name + "'";
    return false;
}

}  // namespace content
