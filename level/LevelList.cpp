/*
 * Keeps the levels twice: a vector in the given order for positions and searches, and a map for
 * lookups by id. The constructor fills both, and no method here changes them afterwards.
 */
#include "level/LevelList.h"

namespace Core::Game {

LevelList::LevelList(std::vector<LevelItem> items) : levels(std::move(items)) {
    // Reads levels because items has been moved from. Of several items sharing an id the map keeps
    // the last, while the vector keeps them all.
    for (const LevelItem& item : levels) m_LevelDictionary[item.id] = item;
}

bool LevelList::TryGetValue(const std::string& id, LevelItem& item) const {
    auto it = m_LevelDictionary.find(id);
    if (it == m_LevelDictionary.end()) return false;
    item = it->second;
    return true;
}

// Sorted by id, as the map iterates, not in level order.
std::vector<std::string> LevelList::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [id, item] : m_LevelDictionary) keys.push_back(id);
    return keys;
}

std::vector<LevelItem> LevelList::Values() const {
    std::vector<LevelItem> values;
    for (const auto& [id, item] : m_LevelDictionary) values.push_back(item);
    return values;
}

int LevelList::IndexOf(const LevelItem& item) const {
    if (item == LevelItem{}) return -1;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] == item) return static_cast<int>(i);
    return -1;
}

const LevelItem* LevelList::GetLevelByScene(const std::string& scene) const {
    for (const LevelItem& item : levels) {
        if (item == LevelItem{}) continue;
        if (item.sceneName == scene) return &item;
    }
    return nullptr;
}

}  // namespace Core::Game
