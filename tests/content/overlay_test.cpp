#include "content/Overlay.h"

#include "tests/support/fixture.h"

namespace {

class OverlayTest : public mergetd::test::EngineTest {};

TEST_F(OverlayTest, UnknownNumbersShowADash) {
    // Before any level or purse exists (the loading screen) the read-out says so.
    content::DebugOverlay* overlay = content::CreateDebugOverlay();
    RunFrames(1);
    EXPECT_EQ(overlay->levelLabel->text, "关卡 —");
    EXPECT_EQ(overlay->goldLabel->text, "金币 —");
}

}  // namespace
