#pragma once
#include <memory>

namespace engine {

// A held pause: the game's scaled time stands still while any token is held anywhere (a dialog,
// a video and the pause menu each hold their own), and runs again when the last one is let go.
// Move-only; it lets go when destroyed or Reset(), and stays harmless when the engine is gone.
class PauseToken {
public:
    PauseToken() = default;
    PauseToken(const PauseToken&) = delete;
    PauseToken& operator=(const PauseToken&) = delete;
    PauseToken(PauseToken&& other) noexcept : m_Count(std::move(other.m_Count)) {
        other.m_Count.reset();
    }
    PauseToken& operator=(PauseToken&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Count = std::move(other.m_Count);
            other.m_Count.reset();
        }
        return *this;
    }
    ~PauseToken() { Reset(); }

    void Reset() {
        if (auto count = m_Count.lock())
            if (*count > 0) --*count;
        m_Count.reset();
    }
    bool held() const { return !m_Count.expired(); }

private:
    friend class Engine;
    explicit PauseToken(const std::shared_ptr<int>& count) : m_Count(count) { ++*count; }
    std::weak_ptr<int> m_Count;
};

// Game speeds the interface offers. The engine accepts any whole multiplier up to the largest.
inline constexpr int kGameSpeeds[] = {1, 2, 4};
inline constexpr int kMaxGameSpeed = 4;

}  // namespace engine
