/*
 * Decodes 64 hexadecimal digits into the 32 salt bytes, from the environment if set and the
 * built-in default otherwise. The environment is read again on each call.
 */
#include "progression/SaveFileSettings.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Core::Data {

namespace {

// Shipped value of the setting. Changing it makes every existing save unreadable.
constexpr std::string_view kDefaultSaltHex =
    "35526dd31902527149368a702068c9710d94f38d55a52c06030b862a85759607";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view DefaultSaveFileSaltHex() {
    return kDefaultSaltHex;
}

std::array<std::uint8_t, 32> SaveFileSalt() {
    const char* configured = std::getenv("MERGETD_SAVE_SALT");
    // A variable that is set but empty does not fall back; it fails the length check.
    const std::string_view hex = configured ? std::string_view(configured) : kDefaultSaltHex;
    std::array<std::uint8_t, 32> salt{};
    bool ok = hex.size() == 64;
    for (size_t i = 0; ok && i < 32; ++i) {
        // Two digits make one byte: "a7" gives 10 * 16 + 7 = 167. A bad digit gives -1, which ends
        // the loop and leads to the throw.
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        ok = hi >= 0 && lo >= 0;
        salt[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    if (!ok) throw std::invalid_argument("MERGETD_SAVE_SALT must be 64 hexadecimal digits");
    return salt;
}

}  // namespace Core::Data
