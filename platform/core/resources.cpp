/*
 * Turns resource paths into files under a settable root and reads them whole. LoadText checks the
 * path itself first, then the file size, then opens the file; each refusal logs an error and
 * returns nullopt.
 */
#include "platform/core/resources.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"

#ifndef MERGETD_DEFAULT_ASSETS
#define MERGETD_DEFAULT_ASSETS "assets"
#endif

namespace engine {

namespace {
std::filesystem::path& Root() {
    static std::filesystem::path root = MERGETD_DEFAULT_ASSETS;
    return root;
}
}  // namespace

void Resources::SetAssetsRoot(const std::filesystem::path& root) {
    Root() = root;
}
const std::filesystem::path& Resources::AssetsRoot() {
    return Root();
}

std::filesystem::path Resources::PathOf(const std::string& resourcePath) {
    std::filesystem::path p = Root() / resourcePath;
    // A dot in the last part counts as an extension: "data/wave.1" gets no ".txt".
    if (!p.has_extension()) p += ".txt";
    return p;
}

std::optional<std::string> Resources::LoadText(const std::string& resourcePath) {
    const std::filesystem::path rel(resourcePath);
    for (const auto& part : rel) {
        // Compares whole path parts, so "a..b" passes, while "data/../x" is refused although it
        // stays inside the root.
        if (part == "..") {
            Log::Error("[RESOURCES] Refusing resource path outside the assets: " + resourcePath);
            return std::nullopt;
        }
    }
    // Joining an absolute path to the root would discard the root.
    if (rel.is_absolute()) {
        Log::Error("[RESOURCES] Refusing absolute resource path: " + resourcePath);
        return std::nullopt;
    }
    const std::filesystem::path file = PathOf(resourcePath);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // A failed size query falls through, leaving the open below to report a missing file.
    if (!ec && size > maxTextBytes) {
        Log::Error("[RESOURCES] Text resource '" + resourcePath + "' (" + file.string() + ") is " +
                   std::to_string(size) + " bytes, more than the " + std::to_string(maxTextBytes) +
                   " a text resource may have");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("[RESOURCES] Cannot read text resource '" + resourcePath + "' (" +
                   file.string() + ")");
        return std::nullopt;
    }
    std::ostringstream ss;
    // An empty file yields an empty string, not nullopt.
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace engine
