/*
 * Plays a text script of timed gestures into the game at a fixed frame step. RunInputScript parses
 * the whole script before it builds the engine, then adds a ScriptInput system and runs frames.
 * Gestures wait in time order; when one comes due, Expand turns it into Raw events stamped with
 * frame numbers, and PollInput pushes those to the input system once their frame arrives. Parsing
 * and playing report failure through one shared error string, which the frame loop checks before
 * each frame. The result is 0 for a finished session, 1 for an unwritable report and 2 for a bad
 * script or scene.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/AutoBuild.h"
#include "app/Session.h"
#include "content/LevelCore.h"
#include "content/Overlay.h"
#include "content/Places.h"
#include "content/Presentation.h"
#include "content/Weapons.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"

namespace app {

namespace {

// One gesture of a script: when, what, where.
struct Gesture {
    int line = 0;
    double at = 0;  // game seconds
    std::string kind;
    std::vector<std::string> places;
    // Optional and read by position: a hold, drag or mousedrag takes seconds, a pinch its factor
    // and then seconds, a wheel its amount. The other kinds ignore them.
    std::vector<double> numbers;
};

// Fills out in time order, or stops at the first bad line with error set to path, line number and
// reason. Lines left empty once the comment is cut off are skipped but still counted, so reported
// numbers match the file.
bool ParseScript(const std::string& path, std::vector<Gesture>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the input script '" + path + "'";
        return false;
    }
    static const char* const kKinds[] = {"tap", "drag", "hold", "flick", "pinch", "wheel",
                                         "click", "rclick", "mousedrag", "move", "key", "label"};
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        Gesture g;
        g.line = number;
        std::string at;
        if (!(words >> at)) continue;
        auto fail = [&](const std::string& why) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        char* end = nullptr;
        g.at = std::strtod(at.c_str(), &end);
        if (*end || !std::isfinite(g.at) || g.at < 0 || g.at > 1e6)
            return fail("a gesture starts with its time in seconds");
        if (!(words >> g.kind) || std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) {
                                      return g.kind == k;
                                  }) == std::end(kKinds))
            return fail("unknown gesture '" + g.kind + "'");
        std::string word;
        while (words >> word) {
            char* e = nullptr;
            const double v = std::strtod(word.c_str(), &e);
            // A word is a number only if all of it parses, so 0.5 becomes a number while 100,200
            // stops at the comma and becomes a place. The order of numbers and places on a line
            // therefore does not matter.
            if (!*e && std::isfinite(v)) {
                g.numbers.push_back(v);
            } else {
                g.places.push_back(word);
            }
        }
        const size_t need = g.kind == "key" || g.kind == "label" ? 1 : (g.kind == "drag" || g.kind == "flick" || g.kind == "mousedrag") ? 2 : 1;
        if (g.places.size() != need)
            return fail("'" + g.kind + "' takes " + std::to_string(need) + " place(s)");
        out.push_back(g);
    }
    // Playback walks this list with a single index, so it must be sorted. The stable sort keeps
    // gestures with equal times in their file order.
    std::stable_sort(out.begin(), out.end(), [](const Gesture& a, const Gesture& b) { return a.at < b.at; });
    return true;
}

// The raw input a gesture becomes, frame by frame.
struct Raw {
    int frame;
    engine::InputEvent event;
};

// Turns the script's gestures into raw input as their time comes, resolving each place
// when its gesture begins (the camera may have moved meanwhile).
class ScriptInput final : public engine::System {
public:
    ScriptInput(std::vector<Gesture> gestures, std::string& error)
        : m_Gestures(std::move(gestures)), m_Error(error) {}

    // The second test matters because a gesture leaves the list when it is expanded, while its
    // release may still be frames away.
    bool done() const { return m_Next >= m_Gestures.size() && m_Raw.empty(); }
    bool failed() const { return !m_Error.empty(); }

    Report* report = nullptr;

    // The script's own clock: game time while the game runs, real time while it is paused
    // (a gesture after opening the pause menu must still come). Per game frame, so it runs
    // the same at every game speed.
    double scriptTime() const { return m_ScriptTime; }

    void PollInput() override {
        engine::Engine& eng = engine::Engine::instance();
        const int frame = eng.frameCount();
        m_ScriptTime += eng.paused() ? eng.unscaledDeltaTime() : eng.deltaTime();
        // The small tolerance absorbs rounding in the summed frame steps: sixty additions of 1/60
        // may end just under 1.0, and a gesture at 1 would otherwise come a frame late. Several
        // gestures due together are all expanded in this frame.
        while (m_Next < m_Gestures.size() && m_Gestures[m_Next].at <= m_ScriptTime + 1e-9) {
            if (!Expand(m_Gestures[m_Next], frame)) return;
            ++m_Next;
        }
        engine::InputSystem& input = eng.Service<engine::InputSystem>();
        size_t kept = 0;
        for (size_t i = 0; i < m_Raw.size(); ++i) {
            // Due events go out in the order they were queued, and later ones are moved down over
            // the gaps, so the order within a frame survives. Events stamped with the current
            // frame are pushed in the same call that expanded them.
            if (m_Raw[i].frame <= frame) {
                input.Push(m_Raw[i].event);
            } else {
                m_Raw[kept++] = m_Raw[i];
            }
        }
        m_Raw.resize(kept);
    }

private:
    bool Place(const Gesture& g, const std::string& name, glm::vec2& out) {
        // A comma always means screen coordinates, so a name containing one is never looked up.
        // Both halves must be present and fully numeric: 270,480 passes, while 270,x ends in the
        // bad place error below.
        if (const size_t comma = name.find(','); comma != std::string::npos) {
            char* e1 = nullptr;
            char* e2 = nullptr;
            const std::string xs = name.substr(0, comma), ys = name.substr(comma + 1);
            out.x = std::strtof(xs.c_str(), &e1);
            out.y = std::strtof(ys.c_str(), &e2);
            if (!*e1 && !*e2 && !xs.empty() && !ys.empty()) return true;
        } else if (name == "centre" || name == "center") {
            out = engine::Screen::size() * 0.5f;
            return true;
        } else {
            std::string why;
            if (content::ScreenPointOfPlace(name, out, why)) return true;
            m_Error = "line " + std::to_string(g.line) + ": " + why;
            return false;
        }
        m_Error = "line " + std::to_string(g.line) + ": bad place '" + name + "'";
        return false;
    }

    void Touch(int frame, engine::InputEvent::Kind kind, int finger, glm::vec2 p) {
        m_Raw.push_back({frame, engine::InputEvent{kind, finger, true, p, 0}});
    }
    void Mouse(int frame, glm::vec2 p) {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::MouseMove;
        e.position = p;
        m_Raw.push_back({frame, e});
    }
    void Button(int frame, int b, bool down) {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::MouseButton;
        e.id = b;
        e.down = down;
        m_Raw.push_back({frame, e});
    }

    // Queues the events of g counting from frame f, or sets m_Error and returns false. Places are
    // resolved before the first event is queued, so a failed gesture leaves no finger or button
    // held down.
    bool Expand(const Gesture& g, int f) {
        using K = engine::InputEvent::Kind;
        const auto number = [&](size_t i, double fallback) {
            return i < g.numbers.size() ? g.numbers[i] : fallback;
        };
        // Converts at 60 frames per second, matching the clock in RunInputScript: 0.5 gives 30.
        // The lower limit of 1 keeps a very short drag from having no move at all.
        const auto frames = [](double seconds) { return std::max(1, static_cast<int>(std::lround(seconds * 60))); };
        if (g.kind == "label") {
            // Reads a widget's text into the report: what a player would read there now.
            std::string text, why;
            if (!content::TextOfWidget(g.places[0], text, why)) {
                m_Error = "line " + std::to_string(g.line) + ": " + why;
                return false;
            }
            if (report)
                report->Emit("label " + g.places[0] + ": " + text,
                             {{"t", engine::Time::time()},
                              {"event", "label"},
                              {"name", g.places[0]},
                              {"text", text}});
            return true;
        }
        if (g.kind == "key") {
            const engine::Key key = KeyByName(g.places[0]);
            if (key == engine::Key::None) {
                m_Error = "line " + std::to_string(g.line) + ": unknown key '" + g.places[0] + "'";
                return false;
            }
            engine::InputEvent e;
            e.kind = K::KeyChange;
            e.id = static_cast<int>(key);
            e.down = true;
            m_Raw.push_back({f, e});
            e.down = false;
            m_Raw.push_back({f + 2, e});
            return true;
        }
        glm::vec2 a, b;
        if (!Place(g, g.places[0], a)) return false;
        if (g.places.size() > 1 && !Place(g, g.places[1], b)) return false;
        if (g.kind == "tap") {
            Touch(f, K::TouchDown, 0, a);
            Touch(f + 3, K::TouchUp, 0, a);
        } else if (g.kind == "hold") {
            Touch(f, K::TouchDown, 0, a);
            Touch(f + frames(number(0, 1.0)), K::TouchUp, 0, a);
        } else if (g.kind == "drag" || g.kind == "flick") {
            // For a flick, n is 4: down at f, moves at f+2 to f+5, up at f+6. The last move has i
            // equal to n and so lands on b, where the finger is then lifted.
            const int n = g.kind == "flick" ? 4 : frames(number(0, 0.5));
            Touch(f, K::TouchDown, 0, a);
            for (int i = 1; i <= n; ++i)
                Touch(f + 1 + i, K::TouchMove, 0, a + (b - a) * (static_cast<float>(i) / n));
            Touch(f + 2 + n, K::TouchUp, 0, b);
        } else if (g.kind == "pinch") {
            // Both fingers start 60 to either side of the place. With factor 2 they end 120 to
            // either side, so their distance grows from 120 to 240; a factor between 0 and 1
            // brings them together.
            const float factor = static_cast<float>(number(0, 2.0));
            const int n = frames(number(1, 0.5));
            const glm::vec2 half(60, 0);
            Touch(f, K::TouchDown, 0, a - half);
            Touch(f, K::TouchDown, 1, a + half);
            for (int i = 1; i <= n; ++i) {
                const float s = 1 + (factor - 1) * static_cast<float>(i) / n;
                Touch(f + 1 + i, K::TouchMove, 0, a - half * s);
                Touch(f + 1 + i, K::TouchMove, 1, a + half * s);
            }
            Touch(f + 2 + n, K::TouchUp, 0, a - half * factor);
            Touch(f + 2 + n, K::TouchUp, 1, a + half * factor);
        } else if (g.kind == "wheel") {
            // The cursor goes to the place one frame ahead, because the wheel event itself is
            // given no position.
            Mouse(f, a);
            engine::InputEvent e;
            e.kind = K::Wheel;
            e.amount = static_cast<float>(number(0, 0.1));
            m_Raw.push_back({f + 1, e});
        } else if (g.kind == "click" || g.kind == "rclick") {
            const int button = g.kind == "click" ? 0 : 1;
            Mouse(f, a);
            Button(f + 1, button, true);
            Button(f + 3, button, false);
        } else if (g.kind == "move") {
            Mouse(f, a);
        } else if (g.kind == "mousedrag") {
            const int n = frames(number(0, 0.5));
            Mouse(f, a);
            Button(f + 1, 0, true);
            for (int i = 1; i <= n; ++i) Mouse(f + 2 + i, a + (b - a) * (static_cast<float>(i) / n));
            Button(f + 4 + n, 0, false);
        }
        return true;
    }

    static engine::Key KeyByName(const std::string& name) {
        using engine::Key;
        if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
            return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
        // Offsets from Key::A, so C becomes Key::A plus 2; this needs the letter keys to be
        // consecutive in the enumeration. Lower-case letters fall through to None, which Expand
        // reports as an unknown key.
        if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
            return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
        if (name == "Escape") return Key::Escape;
        if (name == "Tab") return Key::Tab;
        if (name == "Return") return Key::Return;
        if (name == "Space") return Key::Space;
        if (name == "Left") return Key::LeftArrow;
        if (name == "Right") return Key::RightArrow;
        if (name == "Up") return Key::UpArrow;
        if (name == "Down") return Key::DownArrow;
        return Key::None;
    }

    std::vector<Gesture> m_Gestures;
    double m_ScriptTime = 0;
    size_t m_Next = 0;
    std::vector<Raw> m_Raw;
    // Refers to RunInputScript's string, which has to outlive this object. It must be empty at the
    // start, because any text in it counts as failure.
    std::string& m_Error;
};

}  // namespace

int RunInputScript(const Options& options) {
    std::vector<Gesture> gestures;
    std::string error;
    if (!ParseScript(options.inputScript, gestures, error)) {
        std::cerr << "mergetd: " << error << "\n";
        return 2;
    }
    Report report(options.reportFile);
    if (!report.ok()) {
        std::cerr << "mergetd: cannot write the report file '" << options.reportFile << "'\n";
        return 1;
    }
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    eng.SetGameSpeed(options.speed);
    engine::InputSystem& input = eng.Service<engine::InputSystem>();
    ScriptInput script(std::move(gestures), error);
    script.report = &report;
    eng.AddSystem(&script);
    (void)input;
    content::RegisterPresentation();
    content::EnableDemoWeapons(options.demoWeapons);
    content::RegisterScenes(eng);
    content::CreateDebugOverlay();
    AttachSessionReport(report, eng);
    if (!options.scene.empty() && !eng.HasScene(options.scene)) {
        std::cerr << "mergetd: no scene named '" << options.scene << "'\n";
        return 2;
    }
    // A scripted session takes the same profile flags as any other run.
    if (options.grantFragments) GrantFragmentsAtLevelStart(eng);
    eng.LoadScene(options.scene.empty() ? content::FirstScene(eng) : options.scene);
    // After the last gesture the game runs on for two seconds, or to --seconds.
    double until = -1;
    engine::Application::ResetQuit();
    while (!script.failed()) {
        eng.RunFrame();
        // The game asked to quit (Escape on the title menu): the session ends as a window's would.
        if (engine::Application::quitRequested()) break;
        if (until < 0 && script.done()) until = script.scriptTime() + 2.0;
        // An explicit --seconds wins over the two-second tail and ends the run even with gestures
        // still to come. Either limit is compared with the script's clock, so time spent paused
        // counts towards it.
        const double limit = options.seconds ? *options.seconds : until;
        if (limit >= 0 && script.scriptTime() >= limit && (script.done() || options.seconds)) break;
    }
    EmitSessionEnd(report, eng);
    // The engine was given a pointer to a local object that is destroyed before the engine itself,
    // so it must let go of it first.
    eng.RemoveSystem(&script);
    if (script.failed()) {
        std::cerr << "mergetd: " << options.inputScript << ": " << error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace app
