/*
 * Reads the wall clock and compares it with saved time stamps. ElapsedMs does the shared work: it
 * parses the stamp, takes the local offsets and returns a span in milliseconds, which the
 * DateStringFromNow family tests against kMinute, kHour and kDay. ElapsedSecondsSince works on two
 * given numbers and does not touch the clock.
 */
#include "progression/TimeHelpers.h"

#include <charconv>
#include <cmath>

#include "platform/core/clock.h"

namespace TowerDefense::Game {

namespace {

constexpr std::int64_t kMaxStampSeconds = 922337203685;  // INT64_MAX / 10^7 ticks
constexpr std::int64_t kMinute = 60 * 1000, kHour = 60 * kMinute, kDay = 24 * kHour;

// Integer division rounding halves to even.
std::int64_t DivideRoundHalfEven(std::int64_t n, std::int64_t d) {
    std::int64_t q = n / d, r = n % d;
    // C++ division truncates toward zero, so a negative remainder is moved up to give a floor.
    // -1500 by 1000 starts as q = -1, r = -500 and becomes q = -2, r = 500; that tie stays at the
    // even -2, while 3500 goes from 3 up to 4.
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return q;
}

// Local now minus (epoch in local time + dt), in milliseconds.
std::int64_t ElapsedMs(std::string_view dt) {
    std::int64_t stamp = 0;
    if (!TryParseTimeStamp(dt, stamp)) stamp = 0;
    const engine::IWallClock& clock = engine::WallClock();
    const std::int64_t nowMs = clock.UtcNowMilliseconds();
    const std::int64_t localNowMs =
        nowMs + static_cast<std::int64_t>(clock.LocalOffsetSeconds(nowMs / 1000)) * 1000;
    // The offset is asked for separately at the epoch: if it was one hour then and is two hours
    // now, the result is one hour more than the UTC difference.
    const std::int64_t localEpochMs = static_cast<std::int64_t>(clock.LocalOffsetSeconds(0)) * 1000;
    return localNowMs - (localEpochMs + stamp * 1000);
}

}  // namespace

std::int64_t GetTimeStamp(bool bflag) {
    const std::int64_t ms = engine::WallClock().UtcNowMilliseconds();
    return bflag ? DivideRoundHalfEven(ms, 1000) : ms;
}

bool TryParseTimeStamp(std::string_view text, std::int64_t& seconds) {
    if (text.empty() || text.front() == '+') return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '-' && (text.size() == 1 || first[1] < '0' || first[1] > '9')) return false;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return false;
    if (value > kMaxStampSeconds || value < -kMaxStampSeconds) return false;
    seconds = value;
    return true;
}

bool DateStringFromNowNoDay(std::string_view dt) {
    return ElapsedMs(dt) > kDay;
}
bool DateStringFromNow3Day(std::string_view dt) {
    return ElapsedMs(dt) > 3 * kDay;
}
bool DateStringFromNow5TotalMinutes(std::string_view dt) {
    return ElapsedMs(dt) > 5 * kMinute;
}

std::string DateStringFromNow(std::string_view dt) {
    const std::int64_t ms = ElapsedMs(dt);
    // The longest span is tested first, and the limits are strict: exactly one day falls through
    // to the hours and reads "24小时前".
    if (ms > 90 * kDay) return "3个月前";
    if (ms > 60 * kDay) return "2个月前";
    if (ms > 30 * kDay) return "1个月前";
    if (ms > 14 * kDay) return "2周前";
    if (ms > 7 * kDay) return "1周前";
    if (ms > kDay) return std::to_string(ms / kDay) + "天前";
    if (ms > kHour) return std::to_string(ms / kHour) + "小时前";
    if (ms > kMinute) return std::to_string(ms / kMinute) + "分钟前";
    if (ms >= 1000) return std::to_string(ms / 1000) + "秒前";
    return "1秒前";
}

std::int64_t ElapsedSecondsSince(std::int64_t start, std::int64_t now) {
    return now > start ? now - start : 0;
}

}  // namespace TowerDefense::Game
