#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace app {

// What a replay must set up as the recorded session had it before its first frame.
struct SessionHeader {
    unsigned long long seed = 0;
    int screenWidth = 540, screenHeight = 960;
    bool mousePresent = false;
    int64_t wallStart = 0;  // Unix seconds at the first frame
    int localOffset = 0;
    int speed = 1;
    // A digest of the printed profile at the start: a replay from another profile cannot end
    // the same, and says so.
    std::string profileDigest;
};

// The calendar of a recorded or replayed session: the start time plus the session's own
// unscaled time, so that timers that pay by the wall clock see the same seconds both times.
class SessionWallClock final : public engine::IWallClock {
public:
    SessionWallClock(int64_t start, int localOffset) : m_Start(start), m_Offset(localOffset) {}
    int64_t UtcNowSeconds() const override;
    int LocalOffsetSeconds(int64_t) const override { return m_Offset; }
    int64_t start() const { return m_Start; }
    int localOffset() const { return m_Offset; }

private:
    int64_t m_Start;
    int m_Offset;
};

// Writes a session as JSON lines: the header, each shown frame's clock step, each input
// event with the game frame it was pushed in, and the number of shown frames at the end.
class SessionRecorder {
public:
    bool Open(const std::string& path, const SessionHeader& header, std::string& error);
    // Wraps the clock so that each step is written down, and listens to the input.
    std::unique_ptr<engine::IFrameClock> Wrap(std::unique_ptr<engine::IFrameClock> clock);
    void Listen(engine::InputSystem& input);
    void Finish(int shownFrames);

private:
    class Clock;
    void Write(const std::string& line);
    std::ofstream m_File;
};

struct RecordedEvent {
    int frame = 0;
    engine::InputEvent event;
};

struct Session {
    SessionHeader header;
    std::vector<double> steps;
    std::vector<RecordedEvent> events;
    int shownFrames = -1;  // -1: the recording was cut short
};

// Reads a recording; false with `error` naming the file and the line when it is not one.
bool LoadSession(const std::string& path, Session& session, std::string& error);

// Plays the recorded steps back as the frame clock (then fixed 1/60 s steps).
class ReplayFrameClock final : public engine::IFrameClock {
public:
    explicit ReplayFrameClock(std::vector<double> steps) : m_Steps(std::move(steps)) {}
    double NextFrameDelta() override {
        return m_Next < m_Steps.size() ? m_Steps[m_Next++] : 1.0 / 60.0;
    }
    bool done() const { return m_Next >= m_Steps.size(); }

private:
    std::vector<double> m_Steps;
    size_t m_Next = 0;
};

// Feeds the recorded events into the input at the game frame they were pushed in. Added
// after the input service, as the window backend is, so that they wait for the same poll.
class ReplayInput final : public engine::System {
public:
    explicit ReplayInput(std::vector<RecordedEvent> events) : m_Events(std::move(events)) {}
    // Takes the live input off and queues what was pushed before the first frame.
    void Start(engine::InputSystem& input);
    void PollInput() override;

private:
    void Feed(int frame);
    std::vector<RecordedEvent> m_Events;
    size_t m_Next = 0;
    engine::InputSystem* m_Input = nullptr;
};

struct Options;
// Puts the session calendar in place before anything reads the wall clock (the profile's
// reset included): from now for --record, from the recording's header for --replay. False
// with `error` when the recording cannot be read. Nothing happens without either flag.
bool InstallSessionClock(const Options& options, std::string& error);
// The calendar installed above, or null.
const SessionWallClock* CurrentSessionClock();

// A short digest of a text (FNV-1a, hex).
std::string Digest(const std::string& text);
// The digest of the profile as --print-profile prints it.
std::string ProfileDigest();

}  // namespace app
