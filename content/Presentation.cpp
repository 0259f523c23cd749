#include "content/Presentation.h"

#include <map>

#include "platform/ui/sprite.h"

namespace content {

namespace {

engine::Sprite Shape(const std::string& name, engine::Sprite::Shape shape, engine::Color fill,
                     const std::string& glyph = "", engine::Color glyphColor = Palette::kText) {
    engine::Sprite s;
    s.name = name;
    s.shape = shape;
    s.fill = fill;
    s.glyph = glyph;
    s.glyphColor = glyphColor;
    return s;
}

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
}

}  // namespace

void RegisterPresentation() {
    using S = engine::Sprite::Shape;
    engine::Sprite panel = Shape("panel", S::RoundedRect, Palette::kPanel);
    panel.cornerRadius = 0.18f;
    panel.border = engine::Color::FromRGBA(0x5b6b85c0);
    panel.borderWidth = 0.02f;
    engine::Sprites::Register(panel);
    engine::Sprite button = Shape("button", S::RoundedRect, engine::Color::FromRGBA(0x2f80edff));
    button.cornerRadius = 0.3f;
    button.border = engine::Color::FromRGBA(0x1b4f9cff);
    button.borderWidth = 0.06f;
    engine::Sprites::Register(button);
    engine::Sprite coin =
        Shape("coin", S::Circle, Palette::kGold, "金", engine::Color::FromRGBA(0x7a5200ff));
    coin.border = engine::Color::FromRGBA(0xc98f12ff);
    coin.borderWidth = 0.08f;
    engine::Sprites::Register(coin);
    engine::Sprites::Register(Shape("gem", S::Diamond, engine::Color::FromRGBA(0x4fc3f7ff), "钻",
                                    engine::Color::FromRGBA(0x0b3d5cff)));
    engine::Sprites::Register(
        Shape("material", S::RoundedRect, engine::Color::FromRGBA(0x9e8a6bff), "材"));
    engine::Sprites::Register(Shape("city", S::Circle, engine::Color::FromRGBA(0xb0bec5ff), "城",
                                    engine::Color::FromRGBA(0x263238ff)));
    engine::Sprites::Register(Shape("post", S::RoundedRect, engine::Color::FromRGBA(0x81c784ff),
                                    "职", engine::Color::FromRGBA(0x1b3d1eff)));
    engine::Sprites::Register(Shape("level", S::Circle, engine::Color::FromRGBA(0x2f80edff), "关"));
    engine::Sprites::Register(Shape("boss", S::Circle, Palette::kAgentBoss, "王"));
    engine::Sprites::Register(
        Shape("lock", S::RoundedRect, engine::Color::FromRGBA(0x616161ff), "锁"));
    engine::Sprites::Register(
        Shape("star", S::Diamond, Palette::kGold, "★", engine::Color::FromRGBA(0x7a5200ff)));
    engine::Sprites::Register(Shape("base", S::Circle, Palette::kHomeBase, "家"));
    MakeSounds();
}

std::shared_ptr<const engine::AudioClip> Sound(const std::string& name) {
    MakeSounds();
    auto it = Bank().find(name);
    return it == Bank().end() ? nullptr : it->second;
}

}  // namespace content
