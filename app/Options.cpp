/*
 * Turns the command line into an Options value and builds the help text, both from one table of
 * flags. ParseOptions walks the arguments left to right, looks each one up in Flags() and hands
 * its text to that entry's apply function, which checks and stores it. A new flag is therefore one
 * table entry and its field in Options. When a flag is repeated, the later value wins. The first
 * error ends the walk with earlier flags already stored, so the options are complete only after a
 * true result.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

namespace app {

namespace {

// A row serves both parsing and help: value is the placeholder shown after the name, and its being
// null is what makes the flag a switch.
struct Flag {
    const char* name;
    const char* value;  // nullptr: a switch
    const char* help;
    std::function<bool(Options&, const std::string&)> apply;
};

// Numbers on the command line are plain decimal: digits only (a fraction for seconds), with no
// sign, space, hexadecimal prefix or exponent that the C library's readers would let through.
bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Fails on overflow as well as above max: 99999999999999999999 does not fit 64 bits, so from_chars
// reports an error. When a value above max is refused, out already holds it.
bool ToUnsigned(const std::string& s, unsigned long long max, unsigned long long& out) {
    if (!AllDigits(s)) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out <= max;
}

// min must not be negative, because the cast would turn it into a huge number and refuse
// everything. The ceiling of 1000000000 fits a 32-bit int, so the narrowing loses nothing, and out
// is written only on success.
bool ToInt(const std::string& s, int min, int& out) {
    unsigned long long v = 0;
    if (!ToUnsigned(s, 1000000000ULL, v) || v < static_cast<unsigned long long>(min)) return false;
    out = static_cast<int>(v);
    return true;
}

// Digits, optionally a point and more digits.
bool ToSeconds(const std::string& s, double& out) {
    const size_t point = s.find('.');
    // Without a point, find gives npos and substr takes the whole text. 12 and 1.5 pass; .5 and 5.
    // fail because one side is empty, and 1e3 fails on its letter.
    if (!AllDigits(std::string_view(s).substr(0, point))) return false;
    if (point != std::string::npos && !AllDigits(std::string_view(s).substr(point + 1)))
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

const std::vector<Flag>& Flags() {
    // Built once, on first use, and never changed, so ParseOptions can keep pointers to its
    // entries. The file and folder flags assign first and then test for empty, so --report= is
    // refused.
    static const std::vector<Flag> flags = {
        {"--headless", nullptr, "run without a window, at a fixed step, as fast as possible",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--seconds", "N", "game seconds to run (headless)",
         [](Options& o, const std::string& v) {
             double d = 0;
             if (!ToSeconds(v, d) || d <= 0 || d > 1e7) return false;
             o.seconds = d;
             return true;
         }},
        {"--levels", "N", "level outcomes to play (headless)",
         [](Options& o, const std::string& v) {
             int n;
             if (!ToInt(v, 1, n)) return false;
             o.levels = n;
             return true;
         }},
        {"--report", "FILE", "also write the run's events as JSON lines",
         [](Options& o, const std::string& v) { return !(o.reportFile = v).empty(); }},
        {"--data-dir", "DIR", "where the profile is kept",
         [](Options& o, const std::string& v) { return !(o.dataDir = v).empty(); }},
        {"--assets", "DIR", "the assets folder",
         [](Options& o, const std::string& v) { return !(o.assetsDir = v).empty(); }},
        {"--seed", "N", "seed of the random source",
         [](Options& o, const std::string& v) {
             unsigned long long seed = 0;
             if (!ToUnsigned(v, ~0ULL, seed)) return false;
             o.seed = seed;
             return true;
         }},
        {"--screenshot", "FILE", "write a PNG of frame N (see --frames) and exit",
         [](Options& o, const std::string& v) { return !(o.screenshotFile = v).empty(); }},
        {"--frames", "N", "frames to run",
         [](Options& o, const std::string& v) {
             int n;
             if (!ToInt(v, 1, n)) return false;
             o.frames = n;
             return true;
         }},
        {"--record", "FILE", "record the window session's input to replay it later",
         [](Options& o, const std::string& v) { return !(o.recordFile = v).empty(); }},
        {"--replay", "FILE", "play a recorded session back (in the window, or --headless)",
         [](Options& o, const std::string& v) { return !(o.replayFile = v).empty(); }},
        {"--input-script", "FILE", "play timed gestures at named places (headless)",
         [](Options& o, const std::string& v) { return !(o.inputScript = v).empty(); }},
        {"--font", "FILE", "the font for texts",
         [](Options& o, const std::string& v) { return !(o.fontFile = v).empty(); }},
        {"--icon-font", "FILE", "the colour font of the icons (missing: icons drawn as shapes)",
         [](Options& o, const std::string& v) { return !(o.iconFontFile = v).empty(); }},
        {"--start-level", "N", "set the saved level number first",
         [](Options& o, const std::string& v) {
             int n;
             if (!ToInt(v, 0, n)) return false;
             o.startLevel = n;
             return true;
         }},
        {"--speed", "1|2|4", "game speed: game frames run per shown frame",
         [](Options& o, const std::string& v) {
             if (v != "1" && v != "2" && v != "4") return false;
             o.speed = v[0] - '0';
             return true;
         }},
        {"--size", "WxH", "window size in points (default 540x960)",
         [](Options& o, const std::string& v) {
             // 540x960 splits at the first x into 540 and 960; a second x ends up in the height
             // and fails the digit check. The tests run left to right, so w and h are compared
             // with 8192 only after both have been set.
             const size_t x = v.find('x');
             int w, h;
             if (x == std::string::npos || !ToInt(v.substr(0, x), 200, w) ||
                 !ToInt(v.substr(x + 1), 200, h) || w > 8192 || h > 8192)
                 return false;
             o.windowWidth = w;
             o.windowHeight = h;
             return true;
         }},
        {"--scene", "NAME", "start in this scene (EndGameWin, EndGameLose, LevelSelect...)",
         [](Options& o, const std::string& v) { return !(o.scene = v).empty(); }},
        {"--ads", "sim|instant|fail",
         "rewarded videos: a skippable countdown, at once, or none loading",
         [](Options& o, const std::string& v) {
             if (v != "sim" && v != "instant" && v != "fail") return false;
             o.ads = v;
             return true;
         }},
        {"--clock-offset", "SECONDS", "move the wall clock (boxes, boosts, offline income)",
         [](Options& o, const std::string& v) {
             // strtoll reads an empty text as 0 with nothing left over, which would pass the end
             // check below. errno is cleared first because strtoll sets it on overflow but does
             // not reset it on success. A minus sign is allowed, so -3600 gives an offset of one
             // hour back.
             if (v.empty()) return false;
             char* end = nullptr;
             errno = 0;
             const long long s = std::strtoll(v.c_str(), &end, 10);
             // Within a hundred years either way.
             if (errno || *end || s > 3155760000LL || s < -3155760000LL) return false;
             o.clockOffset = s;
             return true;
         }},
        {"--demo-weapons", nullptr,
         "place the demonstration weapons beside the road (tests and benchmarks; play uses the "
         "towers on their slots)",
         [](Options& o, const std::string&) { return o.demoWeapons = true; }},
        {"--auto-build", nullptr,
         "play with the built-in build player (buys, moves, merges, sells)",
         [](Options& o, const std::string&) { return o.autoBuild = true; }},
        {"--grant-fragments", nullptr,
         "at the first level start, the debug grant: gold, materials and 100 fragments of "
         "every tower (so every tower type is unlocked)",
         [](Options& o, const std::string&) { return o.grantFragments = true; }},
        {"--developer", nullptr,
         "the developer's buttons in the battle: start the wave, add gold, the debug grant and "
         "the profile reset (which asks twice)",
         [](Options& o, const std::string&) { return o.developer = true; }},
        {"--reset-profile", nullptr, "reset the profile first",
         [](Options& o, const std::string&) { return o.resetProfile = true; }},
        {"--print-profile", nullptr, "print the stored profile as JSON and exit",
         [](Options& o, const std::string&) { return o.printProfile = true; }},
        {"--verbose", nullptr, "print informational log lines",
         [](Options& o, const std::string&) { return o.verbose = true; }},
        {"--help", nullptr, "show this help",
         [](Options& o, const std::string&) { return o.help = true; }},
    };
    return flags;
}

}  // namespace

std::string Usage() {
    std::string u = "usage: mergetd [flags]\n";
    for (const Flag& f : Flags()) {
        std::string left = std::string("  ") + f.name + (f.value ? std::string(" ") + f.value : "");
        // Pads the first column to 24 characters and never cuts it. The longest entries, such as
        // --clock-offset SECONDS with its two leading spaces, fill it exactly, and the space added
        // below still separates them from the help.
        if (left.size() < 24) left.resize(24, ' ');
        u += left + " " + f.help + "\n";
    }
    return u;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasInline = false;
        // Only arguments starting with -- are split, and at the first equals sign, so
        // --report=a=b.json gives the value a=b.json.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        const Flag* flag = nullptr;
        for (const Flag& f : Flags())
            if (arg == f.name) flag = &f;
        if (!flag) {
            error = "unknown flag '" + arg + "'";
            return false;
        }
        if (flag->value) {
            if (!hasInline) {
                if (i + 1 >= argc) {
                    error = arg + " needs a value (" + flag->value + ")";
                    return false;
                }
                // The next argument is taken whatever it looks like, which lets --clock-offset
                // -3600 work; the extra step of i keeps it from being read as a flag.
                value = argv[++i];
            }
        } else if (hasInline) {
            error = arg + " takes no value";
            return false;
        }
        if (!flag->apply(options, value)) {
            error = "bad value '" + value + "' for " + arg;
            return false;
        }
    }
    // --help is stored like the other switches and does not stop the walk, so an error in a later
    // argument still makes the parse fail.
    return true;
}

}  // namespace app
