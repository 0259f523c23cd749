#pragma once
// The small pieces every screen builder in content/ lays its widgets out with.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "ui/common/Widgets.h"

namespace content::kit {

// Keeps a screen's button subscriptions for as long as the screen lives.
class Bindings : public engine::Component {
public:
    std::vector<engine::Subscription> subs;
    void Bind(engine::Button* button, std::function<void()> action) {
        if (button) subs.push_back(button->onClick.Subscribe(std::move(action)));
    }
    void OnDestroy() override { subs.clear(); }
};

// A label with the screens' soft shadow, so text reads over the field and over panels alike.
inline engine::Label* Text(engine::Entity& parent, const std::string& name, glm::vec2 anchor,
                                 glm::vec2 at, glm::vec2 size, const std::string& text,
                                 float fontSize,
                                 engine::Color color = TowerDefense::UI::Theme::kText,
                                 engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
    engine::Label* l =
        engine::UiBuild::AddLabel(parent, name, anchor, at, size, text, fontSize, color);
    l->shadowColor = engine::Color{0, 0, 0, 0.55f};
    l->alignment = align;
    return l;
}

// A button action that calls a method of a screen component while it still exists.
template <typename T, typename Method, typename... Args>
std::function<void()> Call(T* target, Method method, Args... args) {
    engine::Ref<T> ref(target);
    return [ref, method, args...] {
        if (T* t = ref.get()) (t->*method)(args...);
    };
}

}  // namespace content::kit
