#include "platform/ui/font.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class TextTest : public mergetd::test::UiTest {};

TEST_F(TextTest, MeasuresChineseTextWithTheBuiltinMetrics) {
    BuiltinFont f;
    const TextSize s = MeasureText(f, "金币数量", 40);
    EXPECT_FLOAT_EQ(s.width, 160);
    EXPECT_EQ(s.lines, 1);
    EXPECT_FLOAT_EQ(s.height, f.LineHeight(40));
    // Mixed text: wide characters one em, digits about half.
    EXPECT_FLOAT_EQ(MeasureText(f, "关卡12", 40).width, 80 + 2 * 0.55f * 40);
}

TEST_F(TextTest, WrapsChineseAnywhereAndLatinAtSpaces) {
    BuiltinFont f;
    TextLayout layout;
    TextSettings st;
    st.size = 10;
    st.boxWidth = 45;  // four and a half ideographs
    LayoutText(f, DecodeUtf8("一二三四五六七八九"), st, layout);
    ASSERT_EQ(layout.lineWidths.size(), 3u);
    EXPECT_FLOAT_EQ(layout.lineWidths[0], 40);
    EXPECT_FLOAT_EQ(layout.lineWidths[2], 10);
    // Closing punctuation does not start a line.
    LayoutText(f, DecodeUtf8("一二三四，五"), st, layout);
    ASSERT_GE(layout.glyphs.size(), 6u);
    for (const PlacedGlyph& g : layout.glyphs) {
        if (g.codepoint == U'，') {
            EXPECT_GT(g.x, 0.0f);
        }
    }
    // Latin words move whole to the next line.
    st.boxWidth = 30;
    LayoutText(f, DecodeUtf8("tower level up"), st, layout);
    ASSERT_EQ(layout.lineWidths.size(), 3u);
    EXPECT_EQ(layout.glyphs[5].codepoint, U'l');  // "level" begins the second line
    EXPECT_FLOAT_EQ(layout.glyphs[5].x, 0);
    // Explicit line breaks and centring.
    st.alignment = TextAnchor::MiddleCenter;
    st.boxWidth = 100;
    st.boxHeight = 100;
    LayoutText(f, DecodeUtf8("金\n金币"), st, layout);
    ASSERT_EQ(layout.lineWidths.size(), 2u);
    EXPECT_FLOAT_EQ(layout.glyphs[0].x, 45);
    EXPECT_FLOAT_EQ(layout.glyphs[1].x, 40);
}

TEST_F(TextTest, MalformedUtf8BecomesReplacementCharacters) {
    const std::u32string s = DecodeUtf8(
        "a\xE9"
        "b\xE4\xB8"
        "\xF0\x9F\x98\x80"
        "\xC0\xAF");
    EXPECT_EQ(s, std::u32string(U"a\uFFFDb\uFFFD\U0001F600\uFFFD\uFFFD"));
    EXPECT_EQ(DecodeUtf8("金币"), U"金币");
}

TEST_F(TextTest, LabelMeasuresInItsRectangle) {
    Label* l =
        UiBuild::AddLabel(*canvas, "l", {0.5f, 0.5f}, {0, 0}, {200, 200}, "升级塔的等级", 50);
    ui().Layout();
    const TextSize s = l->Measure();
    EXPECT_EQ(s.lines, 2);  // six ideographs of 50 in 200 units: four, then two
    EXPECT_FLOAT_EQ(s.width, 200);
}

}  // namespace
