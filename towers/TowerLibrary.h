#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "towers/Tower.h"

namespace TowerDefense::Towers {

// The tower templates available in a level, in order. Each entry is the Tower component of
// a template's inert prototype (instantiate a copy through engine::Engine::Instantiate).
// The game finds towers by walking the list; the name-keyed map is built only on
// OnAfterDeserialize.
class TowerLibrary {
public:
    using Entry = std::pair<std::string, const Tower*>;

    std::vector<const Tower*> configurations;
    std::map<std::string, const Tower*> m_ConfigurationDictionary;

    // --- the list ---
    int Count() const { return static_cast<int>(configurations.size()); }
    bool IsReadOnly() const { return false; }
    const Tower* operator[](int index) const { return configurations.at(index); }
    void Set(int index, const Tower* tower) { configurations.at(index) = tower; }
    int IndexOf(const Tower* tower) const;
    void Insert(int index, const Tower* tower);
    void RemoveAt(int index);
    void Add(const Tower* tower) { configurations.push_back(tower); }
    void Clear() { configurations.clear(); }
    bool Contains(const Tower* tower) const { return IndexOf(tower) >= 0; }
    bool Remove(const Tower* tower);
    // Copies while both the list and the array have room: never past either end.
    void CopyTo(std::vector<const Tower*>& array, int arrayIndex) const;
    std::vector<const Tower*>::const_iterator begin() const { return configurations.begin(); }
    std::vector<const Tower*>::const_iterator end() const { return configurations.end(); }

    // --- the map ---
    bool ContainsKey(const std::string& key) const { return m_ConfigurationDictionary.count(key); }
    void Add(const std::string& key, const Tower* tower) { m_ConfigurationDictionary[key] = tower; }
    bool RemoveKey(const std::string& key) { return m_ConfigurationDictionary.erase(key) > 0; }
    bool TryGetValue(const std::string& key, const Tower*& tower) const;
    std::vector<std::string> Keys() const;
    std::vector<const Tower*> Values() const;
    // The pairs (towerName, template) of the list, with the same bounds as CopyTo.
    void CopyTo(std::vector<Entry>& array, int arrayIndex) const;
    void OnAfterDeserialize();
    void OnBeforeSerialize() {}

    // The first tower whose towerName matches; null when none does.
    const Tower* Find(const std::string& towerName) const {
        for (const Tower* tower : configurations)
            if (tower && tower->towerName == towerName) return tower;
        return nullptr;
    }
};

}  // namespace TowerDefense::Towers
