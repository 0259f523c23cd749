#pragma once
// Bytes as lowercase hexadecimal text and back, for test vectors and for checking that a key
// never shows up in output.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mergetd::test {

inline std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) s += {digits[b >> 4], digits[b & 15]};
    return s;
}

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace mergetd::test
