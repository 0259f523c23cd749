#include <gtest/gtest.h>

#include <memory>

#include "platform/core/clock.h"
#include "progression/TimeHelpers.h"

using namespace TowerDefense::Game;

namespace {

// A wall clock with a millisecond reading and a local offset that may differ between the
// epoch and now (a zone whose rules changed, or summer time).
class TestClock : public engine::IWallClock {
public:
    std::int64_t nowMs = 1767225600000;  // 2026-01-01 00:00 UTC
    int offsetNow = 8 * 3600, offsetEpoch = 8 * 3600;
    std::int64_t UtcNowSeconds() const override { return nowMs / 1000; }
    std::int64_t UtcNowMilliseconds() const override { return nowMs; }
    int LocalOffsetSeconds(std::int64_t utc) const override {
        return utc == 0 ? offsetEpoch : offsetNow;
    }
};

class TimeHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { engine::SetWallClock(clock); }
    void TearDown() override { engine::SetWallClock(nullptr); }
    std::string Ago(std::int64_t seconds) const {
        return std::to_string(clock->nowMs / 1000 - seconds);
    }
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
};

TEST_F(TimeHelpersTest, TimeStampRoundsToTheNearestUnitWithHalvesToEven) {
    const std::int64_t base = 1767225600;
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {base * 1000 + 499, base},           {base * 1000 + 500, base},  // 1767225600 is even
        {base * 1000 + 501, base + 1},       {(base + 1) * 1000 + 500, base + 2},
        {(base + 1) * 1000 + 499, base + 1},
    };
    for (auto [ms, seconds] : cases) {
        clock->nowMs = ms;
        EXPECT_EQ(GetTimeStamp(true), seconds) << ms;
        EXPECT_EQ(GetTimeStamp(false), ms);
    }
}

TEST_F(TimeHelpersTest, ElapsedTestsAreStrict) {
    EXPECT_FALSE(DateStringFromNowNoDay(Ago(23 * 3600)));
    EXPECT_FALSE(DateStringFromNowNoDay(Ago(24 * 3600)));
    EXPECT_TRUE(DateStringFromNowNoDay(Ago(24 * 3600 + 1)));
    EXPECT_TRUE(DateStringFromNowNoDay(Ago(25 * 3600)));
    EXPECT_FALSE(DateStringFromNow3Day(Ago(3 * 86400)));
    EXPECT_TRUE(DateStringFromNow3Day(Ago(3 * 86400 + 1)));
    EXPECT_FALSE(DateStringFromNow5TotalMinutes(Ago(300)));
    EXPECT_TRUE(DateStringFromNow5TotalMinutes(Ago(301)));
    // A stamp in the future (clock set back) has not elapsed.
    EXPECT_FALSE(DateStringFromNow5TotalMinutes(Ago(-3600)));
    // Never, and stamps that do not parse, read as the epoch: long ago.
    EXPECT_TRUE(DateStringFromNowNoDay("0"));
    EXPECT_TRUE(DateStringFromNowNoDay("garbage"));
    EXPECT_TRUE(DateStringFromNowNoDay(""));
}

TEST_F(TimeHelpersTest, ElapsedSpanUsesLocalNowAgainstTheEpochInLocalTime) {
    // Local time now an hour ahead of what it was at the epoch: an hour more has elapsed.
    clock->offsetNow = clock->offsetEpoch + 3600;
    EXPECT_TRUE(DateStringFromNowNoDay(Ago(23 * 3600 + 1)));
    EXPECT_FALSE(DateStringFromNowNoDay(Ago(23 * 3600)));
}

TEST_F(TimeHelpersTest, DateStringFromNowTexts) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {91 * 86400, "3个月前"},
        {90 * 86400, "2个月前"},
        {61 * 86400, "2个月前"},
        {31 * 86400, "1个月前"},
        {15 * 86400, "2周前"},
        {8 * 86400, "1周前"},
        {7 * 86400, "7天前"},
        {86400 + 1, "1天前"},
        {86400, "24小时前"},
        {3600 + 1, "1小时前"},
        {3600, "60分钟前"},
        {61, "1分钟前"},
        {60, "60秒前"},
        {1, "1秒前"},
        {0, "1秒前"},
        {-50, "1秒前"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(DateStringFromNow(Ago(seconds)), text) << seconds;
    clock->nowMs += 999;  // 59.999 s is still 59 whole seconds
    EXPECT_EQ(DateStringFromNow(Ago(59)), "59秒前");
}

TEST(TimeStamps, StrictParsingAndClampedElapsed) {
    std::int64_t v = 0;
    for (const char* good : {"0", "1767225600", "-5", "922337203685"})
        EXPECT_TRUE(TryParseTimeStamp(good, v)) << good;
    for (const char* bad :
         {"", "+1", " 1", "1 ", "12cats", "-", "922337203686", "99999999999999999999"})
        EXPECT_FALSE(TryParseTimeStamp(bad, v)) << bad;
    EXPECT_EQ(ElapsedSecondsSince(100, 160), 60);
    EXPECT_EQ(ElapsedSecondsSince(160, 100), 0);
}

}  // namespace
