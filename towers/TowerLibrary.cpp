/*
 * Keeps tower templates in two separate stores: an ordered list and a map by name. Edits to the
 * list don't reach the map, nor the reverse, until OnAfterDeserialize rebuilds the map from the
 * list. The pointers are borrowed; removing an entry destroys no tower.
 */
#include "towers/TowerLibrary.h"

#include <algorithm>
#include <stdexcept>

namespace TowerDefense::Towers {

// Compares pointers, not names, so a second template with an equal name is a different entry.
int TowerLibrary::IndexOf(const Tower* tower) const {
    auto it = std::find(configurations.begin(), configurations.end(), tower);
    return it == configurations.end() ? -1 : static_cast<int>(it - configurations.begin());
}

// An index equal to Count() is allowed and appends.
void TowerLibrary::Insert(int index, const Tower* tower) {
    if (index < 0 || index > Count()) throw std::out_of_range("TowerLibrary::Insert");
    configurations.insert(configurations.begin() + index, tower);
}

void TowerLibrary::RemoveAt(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("TowerLibrary::RemoveAt");
    configurations.erase(configurations.begin() + index);
}

// Drops the first occurrence; a tower listed twice stays in once.
bool TowerLibrary::Remove(const Tower* tower) {
    const int i = IndexOf(tower);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
}

// The array is not grown: four towers copied to index 2 of a three-slot array write one entry.
void TowerLibrary::CopyTo(std::vector<const Tower*>& array, int arrayIndex) const {
    if (arrayIndex < 0) return;
    for (size_t i = 0; i < configurations.size() && i + arrayIndex < array.size(); ++i)
        array[i + arrayIndex] = configurations[i];
}

void TowerLibrary::CopyTo(std::vector<Entry>& array, int arrayIndex) const {
    if (arrayIndex < 0) return;
    for (size_t i = 0; i < configurations.size() && i + arrayIndex < array.size(); ++i) {
        const Tower* tower = configurations[i];
        array[i + arrayIndex] = {tower ? tower->towerName : std::string(), tower};
    }
}

// Writes the out parameter on a miss too, clearing what the caller had there.
bool TowerLibrary::TryGetValue(const std::string& key, const Tower*& tower) const {
    auto it = m_ConfigurationDictionary.find(key);
    tower = it == m_ConfigurationDictionary.end() ? nullptr : it->second;
    return it != m_ConfigurationDictionary.end();
}

// Names come in the map's sorted order, not list order, and line up with Values().
std::vector<std::string> TowerLibrary::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, tower] : m_ConfigurationDictionary) keys.push_back(key);
    return keys;
}

std::vector<const Tower*> TowerLibrary::Values() const {
    std::vector<const Tower*> values;
    for (const auto& [key, tower] : m_ConfigurationDictionary) values.push_back(tower);
    return values;
}

// Entries added by key alone are lost here. With duplicate names the last tower in the list wins,
// whereas Find returns the first.
void TowerLibrary::OnAfterDeserialize() {
    m_ConfigurationDictionary.clear();
    for (const Tower* tower : configurations)
        if (tower) m_ConfigurationDictionary[tower->towerName] = tower;
}

}  // namespace TowerDefense::Towers
