#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace Core::Data {

// The save file's key-derivation salt: 32 bytes, the same in every build, so that a save
// written by one build is read by the next. The value is a setting rather than a literal
// of the cipher code: the environment variable MERGETD_SAVE_SALT (64 hexadecimal digits)
// replaces the shipped default. Throws std::invalid_argument naming the setting when its
// value is not 64 hexadecimal digits.
std::array<std::uint8_t, 32> SaveFileSalt();

// The shipped default, as 64 hexadecimal digits.
std::string_view DefaultSaveFileSaltHex();

}  // namespace Core::Data
