/*
 * Checks the text formatters and the shared widgets at the edges of their input. The formatters
 * are pure functions tested with plain tables, while the widgets are built on the fixture's
 * canvas. Counts outside the range, repeated calls and hiding through a parent must leave widgets
 * and the engine's pause count consistent.
 */
#include <cmath>
#include <limits>

#include "tests/ui/ui_fixture.h"
#include "ui/common/Format.h"
#include "ui/common/Widgets.h"

using namespace engine;
using namespace TowerDefense::UI;

namespace {

class CommonWidgetsTest : public mergetd::test::UiTest {};

TEST(Format, AmountsWithAThousandsExponent) {
    struct Case {
        // The number meant is value * 1000^magnitude, so 0.5 at 2 is half a million, or 500.00K. A
        // value moves up a unit only above 1000, which is why 1000 itself stays plain. Past the
        // last suffix the text turns to an exponent: 5000 at 21 is 5e66. NaN counts as zero, and a
        // value below 1 steps down one unit, hence B at magnitude 4.
        float value;
        int magnitude;
        const char* shown;
    } cases[] = {
        {1500, 0, "1.50K"},   {0.5f, 2, "500.00K"}, {999, 0, "999"},    {12.6f, 0, "13"},
        {1000, 0, "1000"},    {2, 3, "2.00B"},      {5, 21, "5.00SSS"}, {5000, 21, "5.00e66"},
        {1, 40, "1.00e120"},  {250, -1, "0"},       {0, 0, "0"},
        {std::numeric_limits<float>::quiet_NaN(), 4, "0.00B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMagnitude(c.value, c.magnitude), c.shown) << c.value << "/" << c.magnitude;
    EXPECT_STREQ(MagnitudeSuffix(-3), "");
    // Different magnitudes can share a suffix, so the text alone does not identify the size.
    EXPECT_STREQ(MagnitudeSuffix(12), MagnitudeSuffix(18));
    EXPECT_STREQ(MagnitudeSuffix(99), "SSS");
}

TEST(Format, CountsAndTimes) {
    EXPECT_EQ(FormatCount(9999), "9999");
    EXPECT_EQ(FormatCount(12345), "12.35K");
    EXPECT_EQ(FormatCount(-2500000), "-2.50M");
    EXPECT_EQ(FormatClock(3723), "01:02:03");
    EXPECT_EQ(FormatClock(-5), "00:00:00");
    EXPECT_EQ(FormatClock(100 * 3600), "100:00:00");
    EXPECT_EQ(FormatMinutes(123), "02:03");
    // Durations keep the two largest units and drop the rest: the 59 seconds vanish beside days
    // and hours, while 303 seconds is 5 minutes and 3 seconds.
    EXPECT_EQ(FormatDuration(2 * 86400 + 3 * 3600 + 59), "2天3小时");
    EXPECT_EQ(FormatDuration(3900), "1小时5分");
    EXPECT_EQ(FormatDuration(303), "5分3秒");
    EXPECT_EQ(FormatDuration(9), "9秒");
}

TEST_F(CommonWidgetsTest, ProgressStarsAndReadoutsStayInRange) {
    ProgressRow* row = ProgressRow::Create(*canvas, "row", {0.5f, 0.5f}, {0, 0}, {400, 40}, "城市");
    row->Set(5, 0);  // nothing needed: full, no division
    EXPECT_FLOAT_EQ(row->fraction(), 1.0f);
    EXPECT_EQ(row->amount->text, "5/0");
    row->Set(30, 120);
    EXPECT_FLOAT_EQ(row->fraction(), 0.25f);
    row->Set(500, 120);
    EXPECT_FLOAT_EQ(row->fraction(), 1.0f);
    row->SetFraction(std::nanf(""));
    EXPECT_FLOAT_EQ(row->fraction(), 0.0f);

    StarRow* stars = StarRow::Create(*canvas, "stars", {0.5f, 0.5f}, {0, 0}, 3, 60);
    stars->SetStars(5);  // more stars than images fills them all, reading past none
    EXPECT_EQ(stars->shown(), 3);
    stars->SetStars(-1);
    EXPECT_EQ(stars->shown(), 0);
    stars->SetStars(2);
    EXPECT_EQ(stars->starImages[1]->color.r, stars->achievedColor.r);
    EXPECT_EQ(stars->starImages[2]->color.r, stars->emptyColor.r);

    CurrencyReadout* gold = CurrencyReadout::Create(*canvas, "gold", {0, 1}, {0, 0}, {200, 60}, "");
    gold->Set(1234567);
    EXPECT_EQ(gold->amount->text, "1234567");
    gold->compact = true;
    gold->Set(7654321);
    EXPECT_EQ(gold->amount->text, "7.65M");
}

TEST_F(CommonWidgetsTest, ItemListReusesItsEntries) {
    auto* list = UiBuild::Rect(*canvas, "list", {0.5f, 0.5f}, {0, 0}, {400, 400})
                     ->AddComponent<ItemList>();
    int made = 0;
    list->factory = [&](Entity& parent, int i) {
        ++made;
        return UiBuild::Rect(parent, "entry" + std::to_string(i), {0, 0}, {0, 0}, {10, 10});
    };
    list->Resize(4);
    Entity* first = list->Get(0);
    list->Resize(2);
    // Shrinking hides entries without destroying them: Get treats index 2 as absent, but its
    // entity stays among the children for the next growth. That is why growing to 6 later calls
    // the factory just twice more.
    EXPECT_EQ(list->Get(2), nullptr);
    EXPECT_FALSE(first->parent()->children()[3]->activeSelf());
    list->Resize(3);
    EXPECT_EQ(made, 4);
    EXPECT_EQ(list->Get(0), first);
    EXPECT_TRUE(list->Get(2)->activeSelf());
    list->Resize(6);
    EXPECT_EQ(made, 6);
}

TEST_F(CommonWidgetsTest, ModalsPauseThroughTokensAndResumeWhenAllAreClosed) {
    auto* a = UiBuild::Rect(*canvas, "a", {0.5f, 0.5f}, {0, 0}, {10, 10})->AddComponent<Modal>();
    a->entity().AddComponent<UiGroup>();
    auto* b = UiBuild::Rect(*canvas, "b", {0.5f, 0.5f}, {0, 0}, {10, 10})->AddComponent<Modal>();
    int closed = 0;
    auto sub = a->closed.Subscribe([&] { ++closed; });
    a->Show();
    b->Show();
    a->Show();  // showing again holds no second token
    EXPECT_EQ(engine->pauseCount(), 2);
    EXPECT_TRUE(a->canvasGroup->interactable);
    a->CloseModal();
    EXPECT_TRUE(engine->paused());  // b still holds the game
    EXPECT_FALSE(a->canvasGroup->interactable);
    // Closing a closed modal raises no second event and leaves the token held by b alone.
    a->CloseModal();
    EXPECT_EQ(closed, 1);
    b->entity().parent()->SetActive(false);  // hidden by its parent: the pause goes with it
    EXPECT_FALSE(engine->paused());
}

}  // namespace
