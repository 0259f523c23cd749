#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace TowerDefense::Game {

// Time stamps of the profile: the decimal text of a Unix time in whole seconds, "0"
// meaning never. All of these read engine::WallClock().

// Seconds (bflag true) or milliseconds since 1 January 1970 UTC, rounded to the nearest
// whole unit with halves to even.
std::int64_t GetTimeStamp(bool bflag);

// Strict reading of a time stamp: optional '-', then decimal digits only, and small enough
// to count in 100-nanosecond ticks (at most 922337203685). Anything else is refused.
bool TryParseTimeStamp(std::string_view text, std::int64_t& seconds);

// Elapsed-time tests against a time stamp: more than one day, three days, five minutes
// (strictly). The span is measured as local now minus (the epoch in local time plus the
// stamp). A stamp that does not parse counts as 0, the epoch, so it reads as long ago.
bool DateStringFromNowNoDay(std::string_view dt);
bool DateStringFromNow3Day(std::string_view dt);
bool DateStringFromNow5TotalMinutes(std::string_view dt);
// "3个月前", "2个月前", "1个月前", "2周前", "1周前", "{0}天前", "{0}小时前", "{0}分钟前",
// "{0}秒前", or "1秒前" for less than a second (and for a stamp in the future).
std::string DateStringFromNow(std::string_view dt);

// Seconds from `start` to `now`, never below zero: a wall clock set back must not add to
// what is left of a timed boost.
std::int64_t ElapsedSecondsSince(std::int64_t start, std::int64_t now);

}  // namespace TowerDefense::Game
