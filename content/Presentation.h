#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/render_data.h"

namespace content {

// The look of the game: the sprites of the icon table (content/Icons.h),
// agent and tower colours, and the short sounds synthesized at start-up.
void RegisterPresentation();

namespace Palette {
inline const engine::Color kGround = engine::Color::FromRGBA(0x5d8a4eff);
inline const engine::Color kRoad = engine::Color::FromRGBA(0xc8b48aff);
inline const engine::Color kNode = engine::Color::FromRGBA(0x8f7a55ff);
inline const engine::Color kHomeBase = engine::Color::FromRGBA(0x3a7bd5ff);
inline const engine::Color kAgent = engine::Color::FromRGBA(0xd8343bff);
inline const engine::Color kAgentFast = engine::Color::FromRGBA(0xf08a24ff);
inline const engine::Color kAgentBoss = engine::Color::FromRGBA(0x8e3bd8ff);
inline const engine::Color kTower = engine::Color::FromRGBA(0xe9e4d8ff);
inline const engine::Color kGold = engine::Color::FromRGBA(0xf5c542ff);
inline const engine::Color kPanel = engine::Color::FromRGBA(0x0b0f16d8);
inline const engine::Color kText = engine::Color::FromRGBA(0xf4f1e8ff);
}  // namespace Palette

// The synthesized clips by name: "shot", "hit", "coin", "alarm", "baseHit", "baseFall". Null
// for an unknown name.
std::shared_ptr<const engine::AudioClip> Sound(const std::string& name);

}  // namespace content
