/*
 * Looks up on-screen UI by name and hands back the centre of a widget or the text it shows. Both
 * queries share one search over the engine's entities; on failure they return false with the
 * reason in why and leave the result untouched.
 */
#include <string>

#include "content/Places.h"
#include "platform/core/engine.h"
#include "platform/ui/ui_system.h"

namespace content {

namespace {

// The shown widget named NAME, or "PARENT/CHILD" for one of several of the same name.
engine::UiRect* FindShownWidget(const std::string& name) {
    const size_t slash = name.find('/');
    // Only the first slash splits: "Shop/Buy/Icon" finds "Shop", then asks it for the child
    // "Buy/Icon". Without a slash, substr takes the whole name.
    const std::string first = name.substr(0, slash);
    engine::UiRect* found = nullptr;
    engine::Ui::system().EnsureLayout();
    engine::Engine::instance().ForEachEntity([&](engine::Entity& e) {
        // A candidate that fails a later test leaves found null, so the search goes on to the next
        // entity of that name.
        if (found || !e.activeInHierarchy() || e.name != first) return;
        engine::Entity* target = slash == std::string::npos ? &e : e.FindChild(name.substr(slash + 1));
        if (!target || !target->activeInHierarchy()) return;
        if (auto* r = target->GetComponent<engine::UiRect>(); r && r->visible()) found = r;
    });
    return found;
}

}  // namespace

bool ScreenPointOfWidget(const std::string& name, glm::vec2& out, std::string& why) {
    engine::UiRect* r = FindShownWidget(name);
    if (!r) {
        why = "no shown widget '" + name + "'";
        return false;
    }
    out = r->screenBox().center();
    return true;
}

bool TextOfWidget(const std::string& place, std::string& text, std::string& why) {
    const std::string name = place.rfind("widget:", 0) == 0 ? place.substr(7) : place;
    engine::UiRect* r = FindShownWidget(name);
    if (!r) {
        why = "no shown widget '" + name + "'";
        return false;
    }
    const engine::Label* l = r->GetComponent<engine::Label>();
    if (!l) l = r->entity().GetComponentInChildren<engine::Label>();
    if (!l) {
        why = "widget '" + name + "' shows no text";
        return false;
    }
    text = l->text;
    return true;
}

}  // namespace content
