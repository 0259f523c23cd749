/*
 * Shows damage numbers that pop up over a hit, rise and fade, using labels built once and reused.
 * MakeCopies fills three parallel lists per kind, so one copy index finds the rectangle, the label
 * and the animation of the same number. SetText picks the kind, UpDataUi takes the next copy of
 * it, writes the text and projects the world point, and Play starts the float. From there
 * FloatingFigure runs alone and switches its entity off at the end.
 */
#include "ui/level/amageFigure.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "progression/GameManager.h"
#include "ui/common/Format.h"

namespace TowerDefense::UI {

engine::Ref<amageFigure> amageFigure::current;

// Restarts the float from zero, so a copy that is still in flight when its turn comes again jumps
// to the new point.
void FloatingFigure::Play(glm::vec2 at) {
    m_From = at;
    m_Time = 0;
    m_Playing = true;
    entity().SetActive(true);
    if (auto* r = GetComponent<engine::UiRect>()) r->position = at;
}

void FloatingFigure::OnTick() {
    if (!m_Playing) return;
    m_Time += engine::Time::deltaTime();
    const float t = std::min(1.0f, m_Time / duration);
    auto* r = GetComponent<engine::UiRect>();
    // Eased rise, fast at first and slowing to the top: halfway through, t = 0.5 gives 0.75, so a
    // rise of 90 has already covered 67.5 units.
    if (r) r->position = m_From + glm::vec2(0, rise * (1 - (1 - t) * (1 - t)));
    // A short pop, then it settles and fades over its last third.
    const float pop = t < 0.15f ? 1.0f + 0.5f * (t / 0.15f) : 1.5f - 0.5f * std::min(1.0f, (t - 0.15f) / 0.2f);
    transform().SetLocalScale(glm::vec3(pop, pop, 1));
    if (auto* l = GetComponent<engine::Label>()) l->color.a = t < 0.66f ? 1.0f : (1 - t) / 0.34f;
    if (t >= 1) {
        m_Playing = false;
        entity().SetActive(false);
    }
}

namespace {
struct KindLook {
    engine::Color color;
    float size;
};
// Grades from plain to rare, and the critical hit larger and hot.
const KindLook kLooks[amageFigure::kKinds] = {
    {engine::Color::FromRGBA(0xffffffff), 40}, {engine::Color::FromRGBA(0x8cf06aff), 42},
    {engine::Color::FromRGBA(0x6ec3ffff), 44}, {engine::Color::FromRGBA(0xd58cffff), 46},
    {engine::Color::FromRGBA(0xffb020ff), 60},
};
}  // namespace

void amageFigure::OnBeforeFirstTick() {
    current = this;
    m_GameUi = GetComponent<engine::UiRect>();
    MakeCopies();
}

void amageFigure::OnDestroy() {
    // Clears the reference only if it still names this object, so a figure registered later is not
    // dropped.
    if (current.get() == this) current.Reset();
}

void amageFigure::MakeCopies() {
    // At least one copy per kind, whatever was authored.
    if (Num < 1) Num = 1;
    for (int k = 0; k < kKinds; ++k) {
        for (int i = 0; i < Num; ++i) {
            engine::Label* l = engine::UiBuild::AddLabel(
                entity(), "Figure" + std::to_string(k) + "_" + std::to_string(i), {0, 0}, {0, 0},
                {360, kLooks[k].size * 1.4f}, "", kLooks[k].size, kLooks[k].color);
            l->shadowColor = engine::Color{0, 0, 0, 0.75f};
            l->shadowOffset = {3, -3};
            l->wrap = false;
            l->rectTransform()->pivot = {0.5f, 0.5f};
            auto* anim = l->entity().AddComponent<FloatingFigure>();
            l->entity().SetActive(false);
            _TransforList[k].emplace_back(l->rectTransform());
            _TextList[k].emplace_back(l);
            _AnimationList[k].emplace_back(anim);
        }
        indexList[static_cast<size_t>(k)] = 0;
    }
}

void amageFigure::SetText(float damageValue, int TypeLevel, const glm::vec3& damagePoint,
                          int Magnitude, bool isCrit) {
    if (const GameManager* gm = GameManager::instance.get(); gm && !gm->isActText) return;
    // A critical hit ignores the grade. Otherwise a grade of 7 counts as 3 and a negative one as
    // 0.
    const int kind = isCrit ? 4 : std::clamp(TypeLevel, 0, 3);
    UpDataUi(damageValue, damagePoint, kind, Magnitude);
}

void amageFigure::UpDataUi(float value, const glm::vec3& point, int kind, int magnitude) {
    kind = std::clamp(kind, 0, kKinds - 1);
    auto& copies = _TransforList[static_cast<size_t>(kind)];
    if (copies.empty()) return;
    const int count = static_cast<int>(copies.size());
    // Steps before use, so with ten copies the first number takes copy 1 and copy 0 comes after
    // copy 9. The turn advances even when the point turns out not to be visible.
    int index = indexList[static_cast<size_t>(kind)] + 1;
    if (index >= count) index = 0;
    indexList[static_cast<size_t>(kind)] = index;

    m_LastOffset = offsetArray[static_cast<size_t>(index) % offsetArray.size()];
    if (engine::Label* l = _TextList[static_cast<size_t>(kind)][static_cast<size_t>(index)].get())
        l->text = FormatMagnitude(value, magnitude);
    glm::vec2 local(0.0f);
    const engine::Camera* camera = engine::Camera::main();
    const engine::UiRect* own = m_GameUi.get();
    // A point behind the camera or off any laid-out canvas shows no number.
    if (!camera || !own || !engine::Ui::system().WorldToLocal(*camera, *own, point, local)) return;
    // Copies sit from the own rectangle's lower-left corner.
    local -= own->rect().min();
    if (FloatingFigure* a = _AnimationList[static_cast<size_t>(kind)][static_cast<size_t>(index)].get())
        a->Play(local + glm::vec2(m_LastOffset, yOff));
    // Reached only when the point could be placed on the canvas.
    ++m_Shown;
}

}  // namespace TowerDefense::UI
