/*
 * Keeps one process-wide table of sprites by name, along with the directory that file sprites are
 * looked up in. Register fills the table and Find hands out pointers into it; no code here erases
 * an entry.
 */
#include "platform/ui/sprite.h"

#include <memory>
#include <set>
#include <unordered_map>

#include "platform/core/log.h"

namespace engine {
namespace Sprites {

namespace {
struct Library {
    std::unordered_map<std::string, std::unique_ptr<Sprite>> byName;
    std::set<std::string> missesLogged;
    std::string assets = "assets";
};
Library& Lib() {
    static Library lib;
    return lib;
}
}  // namespace

const Sprite& Register(const Sprite& sprite) {
    auto& slot = Lib().byName[sprite.name];
    // Overwriting the existing object keeps its address, so an image already pointing at the
    // sprite takes on the new look.
    if (!slot)
        slot = std::make_unique<Sprite>(sprite);
    else
        *slot = sprite;
    return *slot;
}

const Sprite* Find(const std::string& name) {
    auto& lib = Lib();
    auto it = lib.byName.find(name);
    if (it != lib.byName.end()) return it->second.get();
    if (!name.empty() && lib.missesLogged.insert(name).second)
        Log::Error("[UI] Unknown sprite \"" + name + "\"");
    return nullptr;
}

bool Has(const std::string& name) {
    return Lib().byName.count(name) != 0;
}

const std::string& assetsDirectory() {
    return Lib().assets;
}
void SetAssetsDirectory(std::string directory) {
    Lib().assets = std::move(directory);
}

}  // namespace Sprites
}  // namespace engine
