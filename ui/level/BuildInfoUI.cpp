/*
 * Closes the tower panel through TowerUI and tracks its hide animation in m_State, which clip
 * events reported by the AnimationPlayer bring to its final value.
 */
#include "ui/level/BuildInfoUI.h"

#include "ui/level/TowerUI.h"

namespace TowerDefense::UI {

void BuildInfoUI::OnCreate() {
    m_Canvas = GetComponent<engine::Canvas>();
    m_TowerUI = GetComponent<TowerUI>();
}

void BuildInfoUI::OnBeforeFirstTick() {
    if (!m_TowerUI) m_TowerUI = GetComponent<TowerUI>();
    if (engine::AnimationPlayer* a = anim.get())
        m_EventSub = a->onAnimationEvent.Subscribe(this, &BuildInfoUI::OnAnimationEvent);
}

void BuildInfoUI::Show(const Towers::Tower*) {}

void BuildInfoUI::Hide() {
    if (m_State == AnimationState::Hidden) return;
    if (TowerUI* ui = m_TowerUI.get()) ui->Hide();
    engine::AnimationPlayer* a = anim.get();
    // With no player, or a clip that does not play, no end event would come, so the state settles
    // at once.
    if (!a || !a->Play(hideClipName)) {
        m_State = AnimationState::Hidden;
        return;
    }
    auto clip = a->clips.find(hideClipName);
    const float length = clip != a->clips.end() && clip->second ? clip->second->length : 0.0f;
    // Testing the length first avoids dividing by zero: 0.5 s into a 2 s clip is 0.25, so Hiding.
    m_State = length > 0 && a->time() / length < 1 ? AnimationState::Hiding : AnimationState::Hidden;
}

void BuildInfoUI::OnAnimationEvent(const std::string& name) {
    if (name == "ShowEnd") ShowEnd();
    if (name == "HideEnd") HideEnd();
}

}  // namespace TowerDefense::UI
