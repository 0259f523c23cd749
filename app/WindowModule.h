#pragma once
// The window mode and everything on SDL live in a module of their own (mergetd_window.so beside
// the executable), opened the first time it is needed, so that a headless run never loads SDL
// and the audio, image, font and display libraries behind it.
#include <memory>

#include "app/Options.h"
#include "platform/ui/font.h"

namespace app {

// The window mode; answers -1 when no display can be opened, or the module cannot be loaded
// (which is said on the error stream).
int RunWindowMode(const Options& options);
// The real font for measuring text without a window (headless replays lay text out as the
// window did); null when there is none, or no module.
std::shared_ptr<engine::IFont> MetricsFontFromModule(const Options& options);

}  // namespace app
