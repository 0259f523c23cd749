#pragma once
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

// Quits the game when clicked. A phone has no quitting from inside the game (the system's own
// gestures close it), so where no mouse is present the button hides itself when created.
class ExitButton : public engine::Component {
public:
    void OnCreate() override;
    void OnDestroy() override { m_Sub.Reset(); }
    void OnClick();

private:
    engine::Subscription m_Sub;
};

// Opens the web page authored on its button. Only http and https links open (no shell, the
// link is one argument of the opener), and only in a window session; elsewhere the link is
// logged.
class UrlOpen : public engine::Component {
public:
    std::string url;
    void OnCreate() override;
    void OnDestroy() override { m_Sub.Reset(); }
    // Whether the platform took the link.
    bool OpenUrl(const std::string& link);

private:
    engine::Subscription m_Sub;
};

}  // namespace TowerDefense::UI
