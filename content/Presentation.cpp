#include "content/Presentation.h"

#include <map>

#include "content/Icons.h"

namespace content {

namespace {

std::map<std::string, std::shared_ptr<const engine::AudioClip>>& Bank() {
    static std::map<std::string, std::shared_ptr<const engine::AudioClip>> bank;
    return bank;
}

void MakeSounds() {
    using engine::Synth::Tone;
    using engine::Synth::Wave;
    auto& bank = Bank();
    if (!bank.empty()) return;
    // A short falling zap for a tower's shot.
    bank["shot"] =
        engine::Synth::Make("shot", {Tone{Wave::Square, 880, 220, 0.09f, 0.002f, 0.06f, 0.35f}});
    // A dull thud with a little noise for a hit.
    bank["hit"] =
        engine::Synth::Make("hit", {Tone{Wave::Noise, 0, 0, 0.05f, 0.001f, 0.04f, 0.35f},
                                    Tone{Wave::Sine, 140, 70, 0.08f, 0.001f, 0.06f, 0.5f}});
    // Two bright rising notes for a coin.
    bank["coin"] = engine::Synth::Make(
        "coin", {Tone{Wave::Triangle, 988, 988, 0.07f, 0.002f, 0.02f, 0.45f},
                 Tone{Wave::Triangle, 1319, 1319, 0.16f, 0.002f, 0.12f, 0.45f}});
    // A two-note warning when an attacker reaches the home base.
    bank["alarm"] = engine::Synth::Make(
        "alarm", {Tone{Wave::Square, 660, 660, 0.14f, 0.004f, 0.03f, 0.3f},
                  Tone{Wave::Square, 440, 440, 0.2f, 0.004f, 0.08f, 0.3f}});
    // A heavy, low blow for the home base taking damage.
    bank["baseHit"] =
        engine::Synth::Make("baseHit", {Tone{Wave::Noise, 0, 0, 0.08f, 0.001f, 0.06f, 0.45f},
                                        Tone{Wave::Sine, 90, 45, 0.22f, 0.002f, 0.16f, 0.6f}});
    // A long fall for the home base's end.
    bank["baseFall"] =
        engine::Synth::Make("baseFall", {Tone{Wave::Noise, 0, 0, 0.3f, 0.002f, 0.25f, 0.4f},
                                         Tone{Wave::Triangle, 330, 55, 0.6f, 0.01f, 0.4f, 0.5f}});
}

}  // namespace

void RegisterPresentation() {
    RegisterIcons();
    MakeSounds();
}

std::shared_ptr<const engine::AudioClip> Sound(const std::string& name) {
    MakeSounds();
    auto it = Bank().find(name);
    return it == Bank().end() ? nullptr : it->second;
}

}  // namespace content
