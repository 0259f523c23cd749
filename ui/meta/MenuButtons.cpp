/*
 * Two menu buttons, one quitting the application and one opening its authored link, each
 * subscribing to clicks in OnCreate when its entity carries a Button.
 */
#include "ui/meta/MenuButtons.h"

#include "platform/core/application.h"
#include "platform/input/input.h"

namespace TowerDefense::UI {

void ExitButton::OnCreate() {
    if (!engine::Input::mousePresent()) {
        entity().SetActive(false);
        // Returning before the subscription leaves the hidden button without a click handler.
        return;
    }
    if (engine::Button* b = GetComponent<engine::Button>())
        m_Sub = b->onClick.Subscribe(this, &ExitButton::OnClick);
}

void ExitButton::OnClick() {
    engine::Application::Quit();
}

void UrlOpen::OnCreate() {
    if (engine::Button* b = GetComponent<engine::Button>())
        m_Sub = b->onClick.Subscribe([this] { OpenUrl(url); });
}

bool UrlOpen::OpenUrl(const std::string& link) {
    return engine::Application::OpenURL(link);
}

}  // namespace TowerDefense::UI
