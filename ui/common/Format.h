#pragma once
#include <cstdint>
#include <string>

namespace TowerDefense::UI {

// The suffix of a thousands exponent ("" for 0, "K" for 1 ... "SSS" for 21). Exponents past
// the table keep its last suffix and negative ones read as 0, so no exponent reads outside it.
const char* MagnitudeSuffix(int magnitude);
constexpr int kMagnitudeSuffixes = 22;

// A damage-style amount (value x 1000^magnitude) as the players read it: one normalising step
// (above 1000 divides by 1000 and raises the exponent; below 1 with an exponent multiplies and
// lowers it), then "0.00" with the suffix, or a whole number without one.
// 1500/0 -> "1.50K", 0.5/2 -> "500.00K", 999/0 -> "999", 12.6/0 -> "13". An exponent past
// the suffix table reads as a power of ten ("1.50e66"); a negative one as a fraction of one.
std::string FormatMagnitude(float value, int magnitude);
// A plain count, shortened from ten thousand up: 9999 -> "9999", 12345 -> "12.35K".
std::string FormatCount(long long value);

// Time read-outs. Negative durations read as zero.
std::string FormatClock(int64_t seconds);     // "01:02:03" (hours grow past 99)
std::string FormatMinutes(int64_t seconds);   // "02:03", "61:00"
std::string FormatDuration(int64_t seconds);  // "2天3小时", "1小时5分", "5分3秒", "9秒"
// The shop's count-downs, without leading zeros: hours grow past 24 ("71:59:59" three days
// less a second), the short form drops whole hours ("4:59", "0:5").
std::string FormatHoursUnpadded(int64_t seconds);    // "h:m:s"
std::string FormatMinutesUnpadded(int64_t seconds);  // "m:s" of what is left past the hours

}  // namespace TowerDefense::UI
