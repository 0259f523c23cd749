/*
 * Raises introCompleted when the ticks add up to time, then drops the timer so it cannot fire
 * again.
 */
#include "level/LevelIntro.h"

namespace TowerDefense::Level {

void TimedLevelIntro::OnCreate() {
    m_Timer =
        std::make_unique<Core::Utilities::Timer>(time, [this] { SafelyCallIntroCompleted(); });
}

void TimedLevelIntro::OnTick() {
    if (m_Timer && m_Timer->Tick(engine::Time::deltaTime())) m_Timer.reset();
}

}  // namespace TowerDefense::Level
