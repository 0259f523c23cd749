#pragma once
#include <glm/glm.hpp>

namespace engine {

// The drawable size in pixels (high-DPI displays report more pixels than window points).
// The window backend keeps it current; headless runs and tests set it.
class Screen {
public:
    static int width() { return s_Width; }
    static int height() { return s_Height; }
    static glm::vec2 size() {
        return glm::vec2(static_cast<float>(s_Width), static_cast<float>(s_Height));
    }
    static void SetSize(int w, int h) {
        s_Width = w > 0 ? w : 1;
        s_Height = h > 0 ? h : 1;
    }
    // Pixels per window point (1 without high-DPI).
    static float pixelRatio() { return s_PixelRatio; }
    static void SetPixelRatio(float r) { s_PixelRatio = r > 0 ? r : 1.0f; }

private:
    static inline int s_Width = 540, s_Height = 960;
    static inline float s_PixelRatio = 1.0f;
};

}  // namespace engine
