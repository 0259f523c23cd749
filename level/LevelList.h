#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Core::Game {

// One level of the level list.
struct LevelItem {
    std::string id;
    std::string name;
    std::string description;
    std::string sceneName;

    bool operator==(const LevelItem&) const = default;
};

// The read-only list of levels: by position and by id. Build it from its items; every
// modifying operation fails with "Level List is read only".
class LevelList {
public:
    LevelList() = default;
    explicit LevelList(std::vector<LevelItem> levels);

    int Count() const { return static_cast<int>(levels.size()); }
    bool IsReadOnly() const { return true; }
    const LevelItem& operator[](int index) const { return levels.at(static_cast<size_t>(index)); }
    const LevelItem& operator[](const std::string& id) const { return m_LevelDictionary.at(id); }
    bool ContainsKey(const std::string& id) const { return m_LevelDictionary.count(id) > 0; }
    bool TryGetValue(const std::string& id, LevelItem& item) const;
    std::vector<std::string> Keys() const;
    std::vector<LevelItem> Values() const;
    // The first index holding an equal item; -1 when absent or for an empty item.
    int IndexOf(const LevelItem& item) const;
    bool Contains(const LevelItem& item) const { return IndexOf(item) >= 0; }
    // The first item (skipping empty ones) whose sceneName is the scene; null when none.
    const LevelItem* GetLevelByScene(const std::string& scene) const;

    std::vector<LevelItem>::const_iterator begin() const { return levels.begin(); }
    std::vector<LevelItem>::const_iterator end() const { return levels.end(); }

    [[noreturn]] void Add(const LevelItem&) { ReadOnly(); }
    [[noreturn]] void Insert(int, const LevelItem&) { ReadOnly(); }
    [[noreturn]] void RemoveAt(int) { ReadOnly(); }
    [[noreturn]] void Remove(const LevelItem&) { ReadOnly(); }
    [[noreturn]] void Remove(const std::string&) { ReadOnly(); }
    [[noreturn]] void Clear() { ReadOnly(); }

private:
    [[noreturn]] static void ReadOnly() { throw std::logic_error("Level List is read only"); }

    std::vector<LevelItem> levels;
    std::map<std::string, LevelItem> m_LevelDictionary;
};

}  // namespace Core::Game
