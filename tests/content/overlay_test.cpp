#include "content/Overlay.h"

#include "platform/input/input.h"
#include "tests/support/fixture.h"

namespace {

class OverlayTest : public mergetd::test::EngineTest {};

TEST_F(OverlayTest, UnknownNumbersShowADash) {
    // Before any level or purse exists (the loading screen) the read-out says so.
    content::DebugOverlay* overlay = content::CreateDebugOverlay();
    EXPECT_FALSE(overlay->shown());  // a developer's tool, hidden until F3
    engine->Service<engine::InputSystem>().PushKey(engine::Key::F3, true);
    RunFrames(1);
    EXPECT_TRUE(overlay->shown());
    EXPECT_EQ(overlay->levelLabel->text, "关卡 —");
    EXPECT_EQ(overlay->goldLabel->text, "金币 —");
}

}  // namespace
