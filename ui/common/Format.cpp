/*
 * Turns amounts and durations into short display text. Amounts share one suffix table indexed by
 * powers of a thousand, read through MagnitudeSuffix, which keeps the index in range.
 * FormatMagnitude starts from a value with its exponent, while FormatCount works the exponent out
 * by repeated division. The time functions take whole seconds and differ in the units they keep
 * and in padding.
 */
#include "ui/common/Format.h"

#include <cmath>
#include <cstdio>

namespace TowerDefense::UI {

namespace {
// Exponents 12 and 18 have always shown the same suffix; saved habits of players keep it.
const char* const kSuffixes[kMagnitudeSuffixes] = {"",   "K",  "M",  "B",  "G",   "T",   "N",   "R",
                                                    "S",  "AA", "BB", "DD", "TT",  "SS",  "OW",  "MK",
                                                    "GG", "QQ", "TT", "AAA", "SSR", "SSS"};
}  // namespace

const char* MagnitudeSuffix(int magnitude) {
    if (magnitude < 0) magnitude = 0;
    if (magnitude >= kMagnitudeSuffixes) magnitude = kMagnitudeSuffixes - 1;
    return kSuffixes[magnitude];
}

std::string FormatMagnitude(float value, int magnitude) {
    // Infinities and NaN become zero before they can reach the scaling or the printed text.
    if (!std::isfinite(value)) value = 0;
    // Below the table the amount is a fraction of one; it reads as a whole number.
    if (magnitude < 0) {
        value = static_cast<float>(value * std::pow(1000.0, magnitude));
        magnitude = 0;
    }
    // One step at most, and strictly above: 1000 stays "1000", while 2500000 with exponent 0 reads
    // "2500.00K".
    if (value > 1000) {
        value /= 1000;
        ++magnitude;
    } else if (magnitude > 0 && value < 1) {
        value *= 1000;
        --magnitude;
    }
    char buf[48];
    // Past the table a suffix would understate the amount; the power of ten says it plainly.
    if (magnitude >= kMagnitudeSuffixes)
        std::snprintf(buf, sizeof buf, "%.2fe%d", static_cast<double>(value), 3 * magnitude);
    else if (magnitude != 0)
        std::snprintf(buf, sizeof buf, "%.2f%s", static_cast<double>(value),
                      MagnitudeSuffix(magnitude));
    else
        std::snprintf(buf, sizeof buf, "%.0f", std::round(static_cast<double>(value)));
    return buf;
}

std::string FormatCount(long long value) {
    // Five digits is where shortening starts, so 1000 to 9999 print in full although the loop
    // below could divide them.
    if (value < 10000 && value > -10000) return std::to_string(value);
    double v = static_cast<double>(value);
    int m = 0;
    // Testing both signs lets negative amounts shorten too: -12345 becomes "-12.35K".
    while ((v >= 1000 || v <= -1000) && m < kMagnitudeSuffixes - 1) {
        v /= 1000;
        ++m;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f%s", v, MagnitudeSuffix(m));
    return buf;
}

std::string FormatClock(int64_t s) {
    if (s < 0) s = 0;
    char buf[48];
    // The width of two is a minimum, so 360000 seconds prints "100:00:00".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::string FormatMinutes(int64_t s) {
    if (s < 0) s = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    return buf;
}

// Keeps the largest non-zero unit and the one below it, dropping the rest without rounding: 90061
// seconds is a day, an hour, a minute and a second, and shows the day and the hour.
std::string FormatDuration(int64_t s) {
    if (s < 0) s = 0;
    const long long d = s / 86400, h = s / 3600 % 24, m = s / 60 % 60, sec = s % 60;
    if (d > 0) return std::to_string(d) + "天" + std::to_string(h) + "小时";
    if (h > 0) return std::to_string(h) + "小时" + std::to_string(m) + "分";
    if (m > 0) return std::to_string(m) + "分" + std::to_string(sec) + "秒";
    return std::to_string(sec) + "秒";
}

std::string FormatHoursUnpadded(int64_t s) {
    if (s < 0) s = 0;
    return std::to_string(s / 3600) + ":" + std::to_string(s / 60 % 60) + ":" +
           std::to_string(s % 60);
}

// 3605 seconds gives "0:5", as the full hour is taken out by the remainder.
std::string FormatMinutesUnpadded(int64_t s) {
    if (s < 0) s = 0;
    return std::to_string(s / 60 % 60) + ":" + std::to_string(s % 60);
}

}  // namespace TowerDefense::UI
