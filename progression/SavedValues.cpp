/*
 * Turns the composite values of the preferences store into structs and back. A Parse function cuts
 * the text with SplitExactly, reads the numeric parts through TryParseWholeInt and returns nullopt
 * as soon as one part fails, so a caller gets a complete struct or nothing. The Format functions
 * write the separators the parsers split at; the badge and tower ones throw where the text could
 * not be split back.
 */
#include "progression/SavedValues.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace TowerDefense::Game {

namespace {

// Splits at every separator, keeping empty parts; false unless there are exactly N.
template <size_t N>
bool SplitExactly(std::string_view text, char separator, std::array<std::string_view, N>& parts) {
    size_t count = 0, start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Checked before the write, so a surplus part cannot land past the array. With N = 2,
        // "1,2,3" fills both slots and is refused on the third pass.
        if (count == N) return false;
        parts[count++] =
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return count == N;
}

}  // namespace

bool TryParseWholeInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a leading '-' but nothing else before the digits.
    if (*first == '-' && (text.size() == 1 || first[1] < '0' || first[1] > '9')) return false;
    int parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // An error covers overflow and a missing digit; an end short of last means junk after the
    // number, as in "12cats". value is written after both checks, so a refused text leaves it
    // unchanged.
    if (ec != std::errc() || end != last) return false;
    value = parsed;
    return true;
}

std::optional<TowerScienceValue> ParseTowerScienceValue(std::string_view text) {
    std::array<std::string_view, 2> parts;
    if (!SplitExactly(text, ',', parts)) return std::nullopt;
    int flag = 0;
    TowerScienceValue value;
    if (!TryParseWholeInt(parts[0], flag) || !TryParseWholeInt(parts[1], value.StarLevel))
        return std::nullopt;
    // The flag may be another whole number, but it is compared as text: "1,3" is unlocked at star
    // level 3, while "0,3", "2,3" and "01,3" read as locked.
    value.isUnlock = parts[0] == "1";
    return value;
}

std::string FormatTowerScienceValue(const TowerScienceValue& value) {
    return std::string(value.isUnlock ? "1" : "0") + "," + std::to_string(value.StarLevel);
}

std::optional<TowerBadgeValue> ParseTowerBadgeValue(std::string_view text) {
    std::array<std::string_view, 6> parts;
    if (!SplitExactly(text, '-', parts)) return std::nullopt;
    std::array<int, 6> n{};
    for (size_t i = 0; i < 6; ++i) {
        if (!TryParseWholeInt(parts[i], n[i])) return std::nullopt;
    }
    return TowerBadgeValue{n[0], n[1], n[2], n[3], n[4], n[5]};
}

std::string FormatTowerBadgeValue(const TowerBadgeValue& value) {
    const std::array<int, 6> n{value.id,         value.subId, value.TowerLevelType,
                               value.levelIndex, value.Exp,   value.index};
    std::string text;
    for (size_t i = 0; i < 6; ++i) {
        // Six numbers with one minus sign hold six dashes, which split into seven parts.
        if (n[i] < 0) throw std::invalid_argument("a badge entry cannot hold a negative number");
        if (i) text += '-';
        text += std::to_string(n[i]);
    }
    return text;
}

std::optional<TowerDataValue> ParseTowerDataValue(std::string_view text) {
    std::array<std::string_view, 3> parts;
    if (!SplitExactly(text, ',', parts)) return std::nullopt;
    TowerDataValue value;
    value.typeName = std::string(parts[0]);
    if (!TryParseWholeInt(parts[1], value.TowerPlacemenIndex) ||
        !TryParseWholeInt(parts[2], value.level))
        return std::nullopt;
    return value;
}

std::string FormatTowerDataValue(const TowerDataValue& value) {
    if (value.typeName.find(',') != std::string::npos)
        throw std::invalid_argument("a tower name in a saved tower cannot contain ','");
    return value.typeName + "," + std::to_string(value.TowerPlacemenIndex) + "," +
           std::to_string(value.level);
}

}  // namespace TowerDefense::Game
