#ifdef MERGETD_HAVE_SDL
#include "app/WindowModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace app {

namespace {

// The module's own entry points (app/Window.cpp).
using RunEntry = int (*)(const Options*);
using FontEntry = bool (*)(const Options*, std::shared_ptr<engine::IFont>*);

void* Module() {
    static void* handle = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path path =
            (ec ? std::filesystem::path(".") : self.parent_path()) / "mergetd_window.so";
        // Every symbol now: a module that does not fit this executable fails here, not
        // mid-game. It stays loaded to the end: SDL and its libraries keep exit handlers.
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) std::cerr << "mergetd: cannot load the window backend: " << ::dlerror() << "\n";
        return h;
    }();
    return handle;
}

template <typename T>
T Entry(const char* name) {
    void* h = Module();
    if (!h) return nullptr;
    T entry = reinterpret_cast<T>(::dlsym(h, name));
    if (!entry) std::cerr << "mergetd: the window backend has no " << name << "\n";
    return entry;
}

}  // namespace

int RunWindowMode(const Options& options) {
    auto run = Entry<RunEntry>("mergetd_run_window");
    return run ? run(&options) : -1;
}

std::shared_ptr<engine::IFont> MetricsFontFromModule(const Options& options) {
    auto open = Entry<FontEntry>("mergetd_metrics_font");
    std::shared_ptr<engine::IFont> font;
    if (open && !open(&options, &font)) font.reset();
    return font;
}

}  // namespace app
#endif
