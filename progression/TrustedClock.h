#pragma once
#include <cstdint>

namespace TowerDefense::Game {

// The wall time that timers which pay (boxes, boosts, offline income) may use. The wall
// clock is the player's to set, so it is read through two persisted marks:
//
// - paid: the latest wall time ever seen (the high-water mark). It never goes back, and
//   while the clock stands behind it, it does not move: time before the mark was credited
//   already and is never credited again, so a clock moved forward and back pays nothing
//   twice.
// - steady: advances by every forward step of the wall clock between two readings and not
//   at all when the clock goes back. Cool-downs that pay nothing run on it, so moving the
//   clock back neither lengthens them nor locks the box they guard.
//
// Both are Unix seconds. Reading writes the marks only when they move.
struct TrustedTime {
    std::int64_t paid = 0;
    std::int64_t steady = 0;
};
TrustedTime ReadTrustedTime();

// Seconds from a stored stamp to now that may be credited: never negative, and a stamp in
// the future of now counts as now.
inline std::int64_t CreditedSince(std::int64_t stamp, std::int64_t now) {
    return now > stamp ? now - stamp : 0;
}

}  // namespace TowerDefense::Game
