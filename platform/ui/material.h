#pragma once
#include <map>
#include <string>

#include "platform/core/render_data.h"

namespace engine {

// Named parameters of a widget's drawing program. The renderer knows a few programs by name
// and reads their parameters each frame; a parameter it does not know is kept and ignored.
//
// "FlowLight": a slanted band of light sweeping across an image. "_UVPosX" is the band's
// centre across the image (0 the left edge, 1 the right edge; the sweep repeats every 3, so
// −1.5 … 1.5 is one pass), "_FlowlightColor" its colour, "_Power" its strength (alpha), and
// "_LargeWidth" and "_LittleWidth" the half-widths of its soft glow and of its bright core, as
// fractions of the image's width divided by 40 (0.005 is a fifth of the image).
class Material {
public:
    std::string shader;

    void SetFloat(const std::string& name, float value) { m_Floats[name] = value; }
    float GetFloat(const std::string& name, float fallback = 0) const {
        auto it = m_Floats.find(name);
        return it == m_Floats.end() ? fallback : it->second;
    }
    bool HasFloat(const std::string& name) const { return m_Floats.count(name) > 0; }
    void SetColor(const std::string& name, Color value) { m_Colors[name] = value; }
    Color GetColor(const std::string& name, Color fallback = {}) const {
        auto it = m_Colors.find(name);
        return it == m_Colors.end() ? fallback : it->second;
    }
    void SetTexture(const std::string& name, std::string sprite) { m_Textures[name] = sprite; }
    std::string GetTexture(const std::string& name) const {
        auto it = m_Textures.find(name);
        return it == m_Textures.end() ? std::string() : it->second;
    }

private:
    std::map<std::string, float> m_Floats;
    std::map<std::string, Color> m_Colors;
    std::map<std::string, std::string> m_Textures;
};

}  // namespace engine
