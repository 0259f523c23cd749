/*
 * Shows four settings as toggles with a text beside each, and passes a flipped toggle on to the
 * GameManager. Activation copies the stored values into toggles and labels and takes a pause
 * token; a toggle event then runs through its Control method to ApplySwitch and updates the label.
 * Closing deactivates the entity and releases the token. The frame of closing is kept so that the
 * pause menu can tell a spent Escape from a new one.
 */
#include "ui/level/SettingsPanel.h"

#include "platform/audio/audio.h"
#include "platform/core/application.h"
#include "platform/input/input.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"

namespace TowerDefense::UI {

namespace {
void SetLabel(engine::Label* l, bool on) {
    if (l) l->text = setUi::StateText(on);
}

// The profile stores and applies the switches (Part of its settings). Until its switch
// operations exist, the panel stores the same keys and applies what it can itself.
enum class Switch { Music, Sound, HFps, ActText };
// The requires test depends on G, so the branch not taken is not instantiated and may name members
// that G lacks. Only ControlMusicSwitch is tested: a G that has it must have the other three under
// these exact names, or the build fails.
template <typename G>
void ApplySwitch(G& gm, Switch which, bool on) {
    if constexpr (requires { gm.ControlMusicSwitch(on); }) {
        switch (which) {
            case Switch::Music: gm.ControlMusicSwitch(on); break;
            case Switch::Sound: gm.ControlSoundSwitch(on); break;
            case Switch::HFps: gm.ControlisHFpsSwitch(on); break;
            case Switch::ActText: gm.ControlisActTextSwitch(on); break;
        }
    } else {
        // ActText keeps this key; the other cases replace it before SetInt stores 1 or 0.
        const char* key = "isActText";
        switch (which) {
            case Switch::Music:
                gm.isMusicActivate = on;
                key = "isMusicActivate";
                engine::Audio::mixer().SetFloat("MusicVolume", on ? 0.0f : -100.0f);
                break;
            case Switch::Sound:
                gm.isSoundActivate = on;
                key = "isSoundActivate";
                engine::Audio::mixer().SetFloat("SFXVolume", on ? 0.0f : -100.0f);
                break;
            case Switch::HFps:
                gm.isHFps = on;
                key = "isHFps";
                engine::Application::targetFrameRate = on ? 60 : 30;
                break;
            case Switch::ActText:
                gm.isActText = on;
                break;
        }
        engine::Prefs().SetInt(key, on ? 1 : 0);
    }
}
}  // namespace

// Slots 0 to 4 fill m_Subs exactly; a further subscription needs a larger array.
void setUi::OnCreate() {
    auto bind = [&](int slot, engine::Toggle* t, void (setUi::*fn)(bool)) {
        if (t) m_Subs[slot] = t->onValueChanged.Subscribe(this, fn);
    };
    bind(0, m_isMusicActivateToggle.get(), &setUi::ControlMusicSwitch);
    bind(1, m_isSoundActivateToggle.get(), &setUi::ControlSoundSwitch);
    bind(2, m_isHFpsActivateToggle.get(), &setUi::ControlHFpsSwitch);
    bind(3, m_isActTextActivateToggle.get(), &setUi::ControlisActTextSwitch);
    if (engine::Button* b = closeButton.get()) m_Subs[4] = b->onClick.Subscribe(this, &setUi::Close);
}

void setUi::OnDestroy() {
    for (auto& s : m_Subs) s.Reset();
}

void setUi::OnActivate() {
    const GameManager* gm = GameManager::instance.get();
    // With no GameManager every switch is shown as on.
    const bool music = gm ? gm->isMusicActivate : true, sound = gm ? gm->isSoundActivate : true;
    const bool hfps = gm ? gm->isHFps : true, text = gm ? gm->isActText : true;
    // Showing the stored state must not store it again.
    if (auto* t = m_isMusicActivateToggle.get()) t->SetIsOn(music, false);
    if (auto* t = m_isSoundActivateToggle.get()) t->SetIsOn(sound, false);
    if (auto* t = m_isHFpsActivateToggle.get()) t->SetIsOn(hfps, false);
    if (auto* t = m_isActTextActivateToggle.get()) t->SetIsOn(text, false);
    SetLabel(musicLabel.get(), music);
    SetLabel(soundLabel.get(), sound);
    SetLabel(hfpsLabel.get(), hfps);
    SetLabel(actTextLabel.get(), text);
    // A token already held is kept, so a repeated activation does not take a second one.
    if (!m_Pause.held()) m_Pause = engine::Engine::instance().HoldPause();
    m_OpenedThisFrame = true;
}

void setUi::OnTick() {
    // The key press that opened the panel may still read as down on its first tick, so that tick
    // ignores Escape.
    if (m_OpenedThisFrame) {
        m_OpenedThisFrame = false;
        return;
    }
    if (engine::Input::GetKeyDown(engine::Key::Escape)) Close();
}

void setUi::Close() {
    // isOpen must be asked before deactivation, which makes it false. A Close on a hidden panel
    // thus leaves m_ClosedFrame alone.
    if (isOpen()) m_ClosedFrame = engine::Time::frameCount();
    entity().SetActive(false);
    m_Pause.Reset();
}

// Without a GameManager the label still follows the toggle, but nothing is stored or applied.
void setUi::ControlMusicSwitch(bool on) {
    if (GameManager* gm = GameManager::instance.get()) ApplySwitch(*gm, Switch::Music, on);
    SetLabel(musicLabel.get(), on);
}

void setUi::ControlSoundSwitch(bool on) {
    if (GameManager* gm = GameManager::instance.get()) ApplySwitch(*gm, Switch::Sound, on);
    SetLabel(soundLabel.get(), on);
}

void setUi::ControlHFpsSwitch(bool on) {
    if (GameManager* gm = GameManager::instance.get()) ApplySwitch(*gm, Switch::HFps, on);
    SetLabel(hfpsLabel.get(), on);
}

void setUi::ControlisActTextSwitch(bool on) {
    if (GameManager* gm = GameManager::instance.get()) ApplySwitch(*gm, Switch::ActText, on);
    SetLabel(actTextLabel.get(), on);
}

}  // namespace TowerDefense::UI
