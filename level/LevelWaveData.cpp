#include "level/LevelWaveData.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace TowerDefense::Level {

namespace {

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool ParseInt(std::string_view cell, int& out) {
    const std::string s(Trim(cell));
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseFloat(std::string_view cell, float& out) {
    const std::string s(Trim(cell));
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

void ParseLevelWaveData(std::string_view text, std::map<int, LevelWaveData>& into) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<std::string_view> cells;
    cells.reserve(32);
    for (size_t li = 1; li + 1 < lines.size(); ++li) {
        std::string_view line = lines[li];
        // The line feed that follows each carriage return belongs to the next line.
        if (!line.empty() && line.front() == '\n') line.remove_prefix(1);
        cells.clear();
        size_t cs = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ',') {
                cells.push_back(line.substr(cs, i - cs));
                cs = i + 1;
            }
        }
        const std::string where = "[LEVEL] Wave table line " + std::to_string(li) + ": ";
        if (cells.size() < 18) {
            engine::Log::Warning(where + "only " + std::to_string(cells.size()) +
                                 " cells, row skipped");
            continue;
        }
        LevelWaveData row;
        float spawnDelay = 0;
        bool ok = ParseInt(cells[0], row.id) && ParseInt(cells[3], row.AgentNum1) &&
                  ParseInt(cells[4], row.hp1) && ParseInt(cells[5], row.Magnitude1) &&
                  ParseFloat(cells[6], row.speed1) && ParseInt(cells[7], row.RouteIndex1) &&
                  ParseInt(cells[9], row.AgentNum2) && ParseInt(cells[10], row.hp2) &&
                  ParseInt(cells[11], row.Magnitude2) && ParseFloat(cells[12], row.speed2) &&
                  ParseInt(cells[13], row.RouteIndex2) && ParseFloat(cells[14], spawnDelay) &&
                  ParseInt(cells[15], row.isFixedReward) &&
                  ParseInt(cells[16], row.randomRewardId) && ParseInt(cells[17], row.lootDropped);
        if (!ok) {
            engine::Log::Warning(where + "a number does not parse, row skipped");
            continue;
        }
        row.name = std::string(cells[1]);
        row.AgentName1 = std::string(cells[2]);
        row.AgentName2 = std::string(cells[8]);
        row.delayToSpawn = 1.0f;
        into[row.id] = std::move(row);
    }
}

}  // namespace TowerDefense::Level
