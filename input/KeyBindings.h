#pragma once
#include <vector>

#include "platform/input/input.h"

// Every key the battle answers, in one place, one action per key. The number keys pick towers
// (1 is the library's first tower ... 9 the ninth, 0 the tenth), as in most games of the kind,
// so the game speed lives on the letters beside them under the left hand: Z 1×, X 2×, C 4×,
// and Tab steps through the speeds like the band's button. Escape takes back what is under
// way or pauses, P pauses, WASD and the arrows pan, F3 shows the developer's overlay.
namespace Core::Input::Keys {

inline constexpr engine::Key kBack = engine::Key::Escape;
inline constexpr engine::Key kPause = engine::Key::P;
inline constexpr engine::Key kSpeed1 = engine::Key::Z;
inline constexpr engine::Key kSpeed2 = engine::Key::X;
inline constexpr engine::Key kSpeed4 = engine::Key::C;
inline constexpr engine::Key kSpeedStep = engine::Key::Tab;
inline constexpr engine::Key kDebugOverlay = engine::Key::F3;
inline constexpr engine::Key kPanLeft[2] = {engine::Key::LeftArrow, engine::Key::A};
inline constexpr engine::Key kPanRight[2] = {engine::Key::RightArrow, engine::Key::D};
inline constexpr engine::Key kPanDown[2] = {engine::Key::DownArrow, engine::Key::S};
inline constexpr engine::Key kPanUp[2] = {engine::Key::UpArrow, engine::Key::W};
inline constexpr int kTowerPicks = 10;

// The key that picks the library's tower at index (0 → 1 ... 8 → 9, 9 → 0); None past ten.
constexpr engine::Key TowerPick(int index) {
    if (index < 0 || index >= kTowerPicks) return engine::Key::None;
    return index == 9 ? engine::Key::Alpha0
                      : static_cast<engine::Key>(static_cast<int>(engine::Key::Alpha1) + index);
}

struct Binding {
    engine::Key key;
    const char* action;
};

// The whole table, for the help text and for the check that no key does two things.
inline std::vector<Binding> All() {
    std::vector<Binding> all = {{kBack, "back or pause"}, {kPause, "pause"},
                                {kSpeed1, "speed 1x"},    {kSpeed2, "speed 2x"},
                                {kSpeed4, "speed 4x"},    {kSpeedStep, "next speed"},
                                {kDebugOverlay, "developer overlay"}};
    for (engine::Key k : kPanLeft) all.push_back({k, "pan left"});
    for (engine::Key k : kPanRight) all.push_back({k, "pan right"});
    for (engine::Key k : kPanDown) all.push_back({k, "pan down"});
    for (engine::Key k : kPanUp) all.push_back({k, "pan up"});
    for (int i = 0; i < kTowerPicks; ++i) all.push_back({TowerPick(i), "pick tower"});
    return all;
}

}  // namespace Core::Input::Keys
