#pragma once
#include <map>
#include <string>

namespace engine {

// The audio mixer: named volume parameters in decibels that the game sets and the audio
// backend applies to its groups (master, effects, music...). A parameter exists once it is
// exposed; setting an unexposed one does nothing and answers false.
class AudioMixer {
public:
    void ExposeParameter(const std::string& name, float decibels = 0.0f) {
        m_Parameters[name] = decibels;
    }
    bool SetFloat(const std::string& name, float decibels) {
        auto it = m_Parameters.find(name);
        if (it == m_Parameters.end()) return false;
        it->second = decibels;
        return true;
    }
    bool GetFloat(const std::string& name, float& decibels) const {
        auto it = m_Parameters.find(name);
        if (it == m_Parameters.end()) return false;
        decibels = it->second;
        return true;
    }
    const std::map<std::string, float>& parameters() const { return m_Parameters; }

private:
    std::map<std::string, float> m_Parameters;
};

}  // namespace engine
