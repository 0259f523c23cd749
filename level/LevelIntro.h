#pragma once
#include <memory>

#include "foundations/Timer.h"
#include "platform/core/engine.h"

namespace TowerDefense::Level {

// Gates the start of a level.
class LevelIntro : public engine::Component {
public:
    engine::Event<> introCompleted;
    void SafelyCallIntroCompleted() { introCompleted.Raise(); }
};

// Completes the intro a fixed time after creation.
class TimedLevelIntro : public LevelIntro {
public:
    float time = 5.0f;

    void OnCreate() override;
    void OnTick() override;

private:
    std::unique_ptr<Core::Utilities::Timer> m_Timer;
};

}  // namespace TowerDefense::Level
