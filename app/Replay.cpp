/*
 * Records a played session as lines of JSON and plays it back from them. The recorder wraps the
 * frame clock and observes the input, so steps and events are written as they happen; LoadSession
 * checks the lines and sorts them into header, steps and events; ReplayInput hands the events back
 * at their frames. InstallSessionClock must run before the profile is digested, since the printed
 * profile holds the current time. What the recorder writes and what LoadSession reads must change
 * together.
 */
#include "app/Replay.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Options.h"
#include "app/Profile.h"

namespace app {

namespace {

using Kind = engine::InputEvent::Kind;

// These names are part of the file format, so renaming one makes existing recordings unreadable. A
// kind without a case is written as "?", which LoadSession refuses.
const char* KindName(Kind k) {
    switch (k) {
        case Kind::MouseMove: return "mouse-move";
        case Kind::MouseButton: return "mouse-button";
        case Kind::Wheel: return "wheel";
        case Kind::KeyChange: return "key";
        case Kind::TouchDown: return "touch-down";
        case Kind::TouchMove: return "touch-move";
        case Kind::TouchUp: return "touch-up";
        case Kind::TouchCancel: return "touch-cancel";
    }
    return "?";
}

// Goes back through KindName, so the two directions cannot disagree. A new kind has to join this
// list as well as the switch above, or its lines are refused on loading.
bool KindFromName(const std::string& name, Kind& out) {
    for (Kind k : {Kind::MouseMove, Kind::MouseButton, Kind::Wheel, Kind::KeyChange,
                   Kind::TouchDown, Kind::TouchMove, Kind::TouchUp, Kind::TouchCancel})
        if (name == KindName(k)) {
            out = k;
            return true;
        }
    return false;
}

}  // namespace

// Before an engine exists the answer is the start itself. After that whole seconds are added: a
// start of 1000 and 12.7 s of session time give 1012.
int64_t SessionWallClock::UtcNowSeconds() const {
    const double t = engine::Engine::exists() ? engine::Time::unscaledTime() : 0.0;
    return m_Start + static_cast<int64_t>(std::floor(t));
}

namespace {
std::shared_ptr<SessionWallClock>& InstalledClock() {
    static std::shared_ptr<SessionWallClock> clock;
    return clock;
}
}  // namespace

bool InstallSessionClock(const Options& options, std::string& error) {
    int64_t start = 0;
    int offset = 0;
    // A replay takes precedence when both files are named. The whole recording is read and checked
    // here for its header alone; the replay loads it again.
    if (!options.replayFile.empty()) {
        Session session;
        if (!LoadSession(options.replayFile, session, error)) return false;
        start = session.header.wallStart;
        offset = session.header.localOffset;
    } else if (!options.recordFile.empty()) {
        engine::SystemWallClock system;
        // The system clock is read once. From here the calendar moves with session time, and the
        // local offset stays as it was at the start.
        start = system.UtcNowSeconds();
        offset = system.LocalOffsetSeconds(start);
    } else {
        return true;
    }
    InstalledClock() = std::make_shared<SessionWallClock>(start, offset);
    engine::SetWallClock(InstalledClock());
    return true;
}

const SessionWallClock* CurrentSessionClock() {
    return InstalledClock().get();
}

std::string Digest(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    // Bytes are taken as unsigned; a signed char above 127 would extend its sign into the upper
    // bits, and the result would differ between platforms.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string ProfileDigest() {
    std::ostringstream out;
    PrintProfile(out);
    return Digest(out.str());
}

// ---------------------------------------------------------------- recording

class SessionRecorder::Clock final : public engine::IFrameClock {
public:
    Clock(std::unique_ptr<engine::IFrameClock> inner, SessionRecorder* recorder)
        : m_Inner(std::move(inner)), m_Recorder(recorder) {}
    // The step is written before the frame that uses it runs. nlohmann prints a double with enough
    // digits to read back the same value, so a replay gets identical steps. The recorder is held
    // by plain pointer and has to outlive this clock.
    double NextFrameDelta() override {
        const double dt = m_Inner->NextFrameDelta();
        m_Recorder->Write(nlohmann::json{{"dt", dt}}.dump());
        return dt;
    }

private:
    std::unique_ptr<engine::IFrameClock> m_Inner;
    SessionRecorder* m_Recorder;
};

bool SessionRecorder::Open(const std::string& path, const SessionHeader& h, std::string& error) {
    m_File.open(path, std::ios::out | std::ios::trunc);
    if (!m_File) {
        error = "cannot write the recording '" + path + "'";
        return false;
    }
    Write(nlohmann::json{{"mergetd_session", 1},
                         {"seed", h.seed},
                         {"screen", {h.screenWidth, h.screenHeight}},
                         {"mouse", h.mousePresent},
                         {"wall_start", h.wallStart},
                         {"local_offset", h.localOffset},
                         {"speed", h.speed},
                         {"profile", h.profileDigest}}
              .dump());
    return true;
}

std::unique_ptr<engine::IFrameClock> SessionRecorder::Wrap(std::unique_ptr<engine::IFrameClock> clock) {
    return std::make_unique<Clock>(std::move(clock), this);
}

void SessionRecorder::Listen(engine::InputSystem& input) {
    // The callback captures this, so the recorder must outlive the pushes it observes. Fields a
    // kind does not use are omitted, and LoadSession fills in defaults: a wheel line has an amount
    // but no position.
    input.pushObserver = [this](const engine::InputEvent& e) {
        const int frame = engine::Engine::exists() ? engine::Engine::instance().frameCount() : 0;
        nlohmann::json j{{"f", frame}, {"k", KindName(e.kind)}, {"id", e.id}};
        if (e.kind == Kind::MouseButton || e.kind == Kind::KeyChange) j["down"] = e.down;
        if (e.kind != Kind::Wheel && e.kind != Kind::KeyChange)
            j["p"] = {e.position.x, e.position.y};
        if (e.kind == Kind::Wheel) j["a"] = e.amount;
        Write(j.dump());
    };
}

// This closing line marks the recording as complete; without it shownFrames stays -1 on loading.
void SessionRecorder::Finish(int shownFrames) {
    Write(nlohmann::json{{"end", shownFrames}}.dump());
    m_File.close();
}

void SessionRecorder::Write(const std::string& line) {
    if (!m_File) return;
    m_File << line << '\n';
    // A session that ends in a crash still leaves what it recorded.
    m_File.flush();
}

// ---------------------------------------------------------------- loading

bool LoadSession(const std::string& path, Session& s, std::string& error) {
    // Fills the session in place, so the caller should pass a fresh one. After a failure it may
    // hold part of the recording.
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the recording '" + path + "'";
        return false;
    }
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped but counted, so an error names the line an editor shows.
        if (line.empty()) continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        try {
            if (number == 1) {
                if (!j.contains("mergetd_session") || j["mergetd_session"] != 1)
                    return fail("not a mergetd session recording");
                SessionHeader& h = s.header;
                h.seed = j.at("seed").get<unsigned long long>();
                h.screenWidth = j.at("screen").at(0).get<int>();
                h.screenHeight = j.at("screen").at(1).get<int>();
                h.mousePresent = j.at("mouse").get<bool>();
                h.wallStart = j.at("wall_start").get<int64_t>();
                h.localOffset = j.at("local_offset").get<int>();
                h.speed = j.at("speed").get<int>();
                h.profileDigest = j.value("profile", "");
                if (h.screenWidth <= 0 || h.screenHeight <= 0 || h.screenWidth > 16384 ||
                    h.screenHeight > 16384)
                    return fail("bad screen size");
                continue;
            }
            if (j.contains("dt")) {
                const double dt = j["dt"].get<double>();
                if (!std::isfinite(dt) || dt < 0 || dt > 3600) return fail("bad frame step");
                s.steps.push_back(dt);
            } else if (j.contains("end")) {
                s.shownFrames = j["end"].get<int>();
            } else {
                RecordedEvent r;
                r.frame = j.at("f").get<int>();
                if (!KindFromName(j.at("k").get<std::string>(), r.event.kind))
                    return fail("unknown input kind");
                r.event.id = j.at("id").get<int>();
                r.event.down = j.value("down", false);
                if (j.contains("p")) {
                    r.event.position = {j["p"].at(0).get<float>(), j["p"].at(1).get<float>()};
                    if (!std::isfinite(r.event.position.x) || !std::isfinite(r.event.position.y))
                        return fail("bad position");
                }
                r.event.amount = j.value("a", 0.0f);
                if (!std::isfinite(r.event.amount)) return fail("bad wheel amount");
                // Feed walks the events once and stops at the first later frame, so they must not
                // go backwards: frames 3, 3, 5 load, but 3, 5, 4 do not.
                if (r.frame < 0 || (!s.events.empty() && r.frame < s.events.back().frame))
                    return fail("events out of frame order");
                s.events.push_back(r);
            }
        } catch (const nlohmann::json::exception& e) {
            return fail(std::string("bad field (") + e.what() + ")");
        }
    }
    if (number == 0) {
        error = path + ": empty recording";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- replaying

void ReplayInput::Start(engine::InputSystem& input) {
    m_Input = &input;
    // Live pushes are turned off before the first events go in; Feed uses Inject instead.
    input.acceptPushes = false;
    Feed(0);
}

void ReplayInput::PollInput() {
    if (m_Input) Feed(engine::Engine::instance().frameCount());
}

void ReplayInput::Feed(int frame) {
    // Less than or equal lets events of a passed frame still go out. With events at frames 0, 0
    // and 2, Feed(0) injects two, Feed(1) none and Feed(2) the third; m_Next keeps an event from
    // being sent twice.
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
        m_Input->Inject(m_Events[m_Next++].event);
}

}  // namespace app
