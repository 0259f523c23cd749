#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Text resources by path: "data/levelwavedata" is "<assets>/data/levelwavedata.txt".
class Resources {
public:
    // The assets root (--assets DIR); defaults to the source tree's assets folder.
    static void SetAssetsRoot(const std::filesystem::path& root);
    static const std::filesystem::path& AssetsRoot();
    // The file a resource path names (".txt" is added when the path has no extension).
    static std::filesystem::path PathOf(const std::string& resourcePath);
    // The whole text, or nothing (logged as an error naming the file) when it cannot be read.
    // Paths that climb out of the assets root are refused, and so is a file larger than
    // maxTextBytes: no text resource is that large, and reading one whole would take memory
    // without bound.
    static constexpr std::uintmax_t maxTextBytes = 64u << 20;
    static std::optional<std::string> LoadText(const std::string& resourcePath);
};

}  // namespace engine
