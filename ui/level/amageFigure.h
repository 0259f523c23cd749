#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace TowerDefense::UI {

// Floats one copy of a number up from its point and fades it ("newtextAni").
class FloatingFigure : public engine::Component {
public:
    float duration = 0.9f;
    float rise = 90;  // canvas units over the whole float
    void Play(glm::vec2 at);
    bool playing() const { return m_Playing; }
    void OnTick() override;

private:
    glm::vec2 m_From{0.0f};
    float m_Time = 0;
    bool m_Playing = false;
};

// The floating damage numbers over the battle: five kinds (tower grades 0-3, and critical
// hits), each with Num copies used in turn so that a burst of hits needs no new widgets.
class amageFigure : public engine::Component {
public:
    static constexpr int kKinds = 5;
    int Num = 10;
    float yOff = 40;
    // Copy index -> x offset, so numbers in a burst fan out instead of stacking. Copy counts
    // past the table reuse it from the start.
    static constexpr std::array<float, 10> offsetArray = {3, -3, 28, -28, 9, -9, 21, -21, 15, -15};

    // The figure of the running level (registered before its first tick), or null.
    static engine::Ref<amageFigure> current;

    engine::Ref<engine::UiRect> m_GameUi;
    std::array<std::vector<engine::Ref<engine::UiRect>>, kKinds> _TransforList;
    std::array<std::vector<engine::Ref<engine::Label>>, kKinds> _TextList;
    std::array<std::vector<engine::Ref<FloatingFigure>>, kKinds> _AnimationList;
    std::array<int, kKinds> indexList{};

    void OnBeforeFirstTick() override;
    void OnDestroy() override;

    // Every damage taken: shown unless the player switched damage numbers off. A critical hit
    // uses kind 4, otherwise the tower grade (clamped to 0-3).
    void SetText(float damageValue, int TypeLevel, const glm::vec3& damagePoint, int Magnitude,
                 bool isCrit);
    void UpDataUi(float value, const glm::vec3& point, int kind, int magnitude);
    // For tests and the report: the copy and the x offset the last number of a kind used.
    int lastIndex(int kind) const { return indexList[static_cast<size_t>(kind)]; }
    float lastOffset() const { return m_LastOffset; }
    int shownCount() const { return m_Shown; }

private:
    void MakeCopies();
    float m_LastOffset = 0;
    int m_Shown = 0;
};

}  // namespace TowerDefense::UI
