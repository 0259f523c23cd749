// The shop and the reward popup as content builds them: count-down labels, materials offers,
// the one-by-one reveal and the list, videos that grant once or nothing, and the shop's pause.
#include <gtest/gtest.h>

#include <cmath>

#include "content/MetaScreens.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/ads/rewarded_video.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/VideoRewardJournal.h"
#include "tests/support/fixture.h"
#include "towers/TowerLibrary.h"
#include "ui/common/Format.h"
#include "ui/meta/Example.h"
#include "ui/meta/RewardUI.h"
#include "ui/meta/RewardViews.h"
#include "ui/meta/ShopUI.h"

using engine::ScriptedVideoProvider;
using TowerDefense::Game::RewardData;
using TowerDefense::Towers::Tower;
using TowerDefense::Towers::TowerLibrary;
using namespace TowerDefense::UI;

namespace {

// The short form drops whole hours, so 3600 reads "0:0", while the long form keeps them: 259199 =
// 71 * 3600 + 59 * 60 + 59. Fractions are cut, not rounded, and negative or NaN times read as
// zero.
TEST(ShopTime, LabelsWithoutLeadingZeros) {
    struct Case {
        float seconds;
        const char* shortForm;
        const char* longForm;
    } cases[] = {
        {299, "4:59", "0:4:59"},     {5, "0:5", "0:0:5"},         {259199, "59:59", "71:59:59"},
        {3600, "0:0", "1:0:0"},      {-40, "0:0", "0:0:0"},       {59.9f, "0:59", "0:0:59"},
        {std::nanf(""), "0:0", "0:0:0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShopUI::GetTime1(c.seconds), c.shortForm) << c.seconds;
        EXPECT_EQ(ShopUI::GetTime(c.seconds), c.longForm) << c.seconds;
    }
}

// Both sides must be plain digits that fit an int, so signs, spaces, decimals and a second dash
// are refused. A price of 0 is still a valid offer.
TEST(ShopOffers, OnlyTwoWholeNumbersAroundOneDashAreAnOffer) {
    struct Case {
        const char* text;
        bool ok;
        int amount, price;
    } cases[] = {
        {"200-20", true, 200, 20},   {"5000-0", true, 5000, 0},       {"200-", false, 0, 0},
        {"-20", false, 0, 0},        {"2a0-20", false, 0, 0},         {"200-20-1", false, 0, 0},
        {" 200-20", false, 0, 0},    {"200-+20", false, 0, 0},        {"", false, 0, 0},
        {"200", false, 0, 0},        {"99999999999-1", false, 0, 0},  {"1.5-2", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at -1, a value no case expects, so an accepted offer that leaves one of them
        // unset fails. After a refusal they are not read.
        int amount = -1, price = -1;
        EXPECT_EQ(ShopUI::ParseOffer(c.text, amount, price), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(amount, c.amount) << c.text;
            EXPECT_EQ(price, c.price) << c.text;
        }
    }
}

// The fixture builds a small world around the real screens: two towers in a library, a level that
// refers to it, the profile, the scripted videos and the shop and popup made by BuildMetaScreens.
// The components are borrowed from their entities, so only the templates and the library belong to
// the fixture.
class ShopTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto tower = [](const char* name, const char* cn, int typeLevel) {
            // The builder copies its captures because it is kept in the template after this lambda
            // has returned. The names are string literals, so the copied pointers stay valid.
            return std::make_unique<engine::Template>(name, [=](engine::Entity& e) {
                auto* t = e.AddComponent<Tower>();
                t->towerName = name;
                t->cnName = cn;
                t->TypeLevel = typeLevel;
            });
        };
        machineGun = tower("MachineGunTower", "机枪塔", 0);
        frost = tower("FrostTower", "寒冰塔", 2);
        // The library points at components inside the templates' prototypes, so both templates
        // must outlive it. As members they are declared first and so destroyed last.
        library.configurations = {machineGun->GetPrototypeComponent<Tower>(),
                                  frost->GetPrototypeComponent<Tower>()};
        auto scripted = std::make_unique<ScriptedVideoProvider>();
        provider = scripted.get();
        engine::RewardedVideos::system().SetProvider(std::move(scripted));

        engine::Template intro("Intro", [](engine::Entity& e) {
            e.AddComponent<TowerDefense::Level::TimedLevelIntro>()->time = 100000;
        });
        // The intro is instantiated before the level, whose builder stores a pointer to this
        // component.
        auto* introComponent =
            engine->Instantiate(intro)->GetComponent<TowerDefense::Level::TimedLevelIntro>();
        // This builder captures locals by reference, so the template may only be instantiated
        // while SetUp is running.
        engine::Template level("Level", [&](engine::Entity& e) {
            e.AddComponent<TowerDefense::Level::WaveManager>();
            auto* lm = e.AddComponent<TowerDefense::Level::LevelManager>();
            lm->intro = introComponent;
            lm->towerLibrary = &library;
        });
        engine->Instantiate(level);
        profile = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        ads = engine->CreateEntity("Example")->AddComponent<Example>();
        screens = content::BuildMetaScreens();
        RunFrames(3);  // the video loads
    }
    void TearDown() override {
        // The instance is static, so it is cleared here to keep the next test from starting with
        // this test's popup.
        RewardUI::instance = nullptr;
        EngineTest::TearDown();
    }

    // Activating the entity is what opens the shop; the frame after it lets the shop do its first
    // update before a test reads labels or the time scale.
    ShopUI& OpenShop() {
        screens.shop->entity().SetActive(true);
        RunFrames(1);
        return *screens.shop;
    }
    std::string Label(const engine::Ref<engine::Label>& l) { return l ? l->text : "<none>"; }
    std::string RevealedName() { return Label(screens.reward->m_singleReward->m_name); }
    // Reads the names from the rows on display, not from the profile's records, so it checks what
    // the player sees, in order.
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        ItemList* list = screens.reward->allReward->mpiecesTowerUiList.get();
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->Get(i)->GetComponent<piecesTowerUi>()->m_piecesName->text);
        return names;
    }

    std::unique_ptr<engine::Template> machineGun, frost;
    TowerLibrary library;
    ScriptedVideoProvider* provider = nullptr;
    GameManager* profile = nullptr;
    Example* ads = nullptr;
    content::MetaScreens screens;
};

// Each tap reveals one record and the list waits for one tap more: with three records, taps one to
// three show a reward and the fourth the list.
TEST_F(ShopTest, ThreeRecordsTakeThreeTapsThenTheListShows) {
    profile->RewardDataList = {RewardData("UrbanMaterials", 120, 0), RewardData("City", 2, 0),
                               RewardData("FrostTower", 3, 0)};
    profile->m_PrestigeBadge = 2;
    profile->m_UrbanMaterials = 500;
    RewardUI& popup = *screens.reward;
    popup.entity().SetActive(true);
    popup.OpenUi(true);
    singleRewardUi& single = *popup.m_singleReward;
    EXPECT_EQ(Label(single.m_Hint), "点击开启");

    const char* names[] = {"城建物资", "声望徽章", "寒冰塔"};
    const char* amounts[] = {"*120", "*2", "*3"};
    // Materials have no level to reach and so no bar, while the badge and the tower fragments do.
    // Putting the record without a bar first means the bar must also be switched on between taps.
    const bool bars[] = {false, true, true};
    for (int tap = 0; tap < 3; ++tap) {
        single.OnBtn();
        EXPECT_FALSE(popup.showsList()) << tap;
        EXPECT_EQ(RevealedName(), names[tap]);
        EXPECT_EQ(Label(single.m_num), amounts[tap]);
        // A line without a level to reach shows no bar, never the one before it.
        EXPECT_EQ(single.mProgress_bg->activeSelf(), bars[tap]) << tap;
    }
    // The frost tower owns no fragments yet; its next star needs 2.
    EXPECT_EQ(Label(single.mProgress->amount), "0/2");
    // All three records are revealed, so this fourth tap has nothing left to show and moves on to
    // the list.
    single.OnBtn();
    ASSERT_TRUE(popup.showsList());
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"城建物资", "声望徽章", "寒冰塔"}));
    EXPECT_TRUE(popup.allReward->m_SubBtn->activeSelf());

    // A box's list closes without letting the level go on; the next opening starts over.
    popup.OnBtn();
    EXPECT_FALSE(popup.isOpen());
    popup.entity().SetActive(true);
    popup.OpenUi(true);
    EXPECT_FALSE(popup.showsList());
    EXPECT_EQ(single.m_n, 0);
}

// The same free box is tried twice, first with a skipped video and then with one that reports
// completion twice. The count of boxes left shows the difference: unchanged after the skip, and
// lower by exactly one after the second.
TEST_F(ShopTest, AFreeBoxFromASkippedVideoGrantsNothingAndAWatchedOneExactlyOnce) {
    ShopUI& shop = OpenShop();
    const int boxes = profile->XDBoxNum;
    // With no box left the count could not fall, and the second half would prove nothing.
    ASSERT_GT(boxes, 0);
    provider->outcomes = {ScriptedVideoProvider::Outcome::Skip,
                          ScriptedVideoProvider::Outcome::CompleteTwice};
    shop.BDBox(shop.BDBoxId);
    RunFrames(10);
    EXPECT_EQ(profile->XDBoxNum, boxes);
    EXPECT_FALSE(screens.reward->isOpen());
    // The skip must not start the cool-down either: the box can still be opened at once.
    EXPECT_TRUE(profile->IsDBBox());

    RunFrames(3);  // the next video loads
    // The skipped video is used up, so the second try needs a newly loaded one.
    ASSERT_TRUE(ads->rewardAd);
    shop.BDBox(shop.BDBoxId);
    RunFrames(10);
    EXPECT_EQ(profile->XDBoxNum, boxes - 1);  // completed twice, granted once
    EXPECT_TRUE(screens.reward->isOpen());
    EXPECT_FALSE(profile->RewardDataList.empty());
    EXPECT_FALSE(TowerDefense::Game::VideoRewardJournal::OpenEntry().has_value());
    // The box's cool-down shows at once, and the button follows it.
    EXPECT_EQ(Label(shop.m_BTBOXNumText), std::to_string(boxes - 1));
    // The cool-down is 300 seconds, and the manual wall clock has not been advanced since the
    // grant, so the label shows all of it: 300 / 60 = 5 minutes and 0 seconds.
    EXPECT_EQ(Label(shop.m_BDboxTimeText), "5:0");
    EXPECT_FALSE(shop.m_BTBOXBtn->interactable);
    // One second past the 300. The cool-down follows the wall clock, so it runs out although the
    // open shop holds the game paused.
    wallClock->Advance(301);
    RunFrames(1);
    EXPECT_EQ(Label(shop.m_BDboxTimeText), "免费");
    EXPECT_TRUE(shop.m_BTBOXBtn->interactable);
}

TEST_F(ShopTest, ABoxWithoutAVideoSaysSoAndGrantsNothing) {
    ShopUI& shop = OpenShop();
    // Example gets a working notice of its own, hidden at first, so the test can tell that the
    // shop's label took the message instead of both showing it.
    engine::Entity* general = engine->CreateEntity("VideoNotice");
    ads->notice = general->AddComponent<engine::Label>();
    ads->noticeBox = general;
    general->SetActive(false);
    ads->DisposeAds();
    const int gems = profile->masonry;
    shop.masonryBox();
    EXPECT_EQ(Label(shop.m_Notice), "视频还没有准备好，请稍后再试");
    EXPECT_FALSE(general->activeSelf());  // said once, in the shop's own place
    RunFrames(5);
    EXPECT_EQ(profile->masonry, gems);
    // This pause is the shop's own; no video was shown.
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    RunFrames(static_cast<int>(ShopUI::kNoticeSeconds * 60) + 5);  // real time, though paused
    EXPECT_EQ(Label(shop.m_Notice), "");
}

// Shop and video each hold the game paused, and closing the video may release only its own hold.
// If it simply set the time scale back to 1, the level would run on behind the open shop.
TEST_F(ShopTest, AClosingVideoLeavesTheGamePausedWhileTheShopIsOpen) {
    ShopUI& shop = OpenShop();
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    const int gems = profile->masonry;
    shop.masonryBox();
    RunFrames(1);  // shown
    EXPECT_TRUE(ads->showing());
    RunFrames(10);  // completed, closed
    EXPECT_FALSE(ads->showing());
    // The reward is 50 gems, and the shop's label must follow the profile without the shop being
    // reopened.
    EXPECT_EQ(profile->masonry, gems + 50);
    EXPECT_EQ(Label(shop.m_MasonryText), std::to_string(gems + 50));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);  // the shop still holds the game
    shop.Close();
    RunFrames(1);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// The wait is three days, 259200 seconds. One second after the last box 259199 remain, shown as
// "71:59:59". At exactly three days the label is at zero but the box is not yet free; at four days
// it is. After 400 days the difference is far below zero and the label still reads "0:0:0".
TEST_F(ShopTest, TheSupplyBoxWaitNeverReadsBelowZero) {
    const std::int64_t now = wallClock->UtcNowSeconds();
    struct Case {
        std::int64_t ago;
        const char* wait;
        bool free;
    } cases[] = {{1, "71:59:59", false}, {3 * 86400, "0:0:0", false},
                 {4 * 86400, "0:0:0", true}, {400 * 86400, "0:0:0", true}};
    ShopUI& shop = OpenShop();
    for (const Case& c : cases) {
        // The profile keeps the time of the last box as UTC seconds in decimal text, so each case
        // writes it in that form.
        profile->SupBoxTime = std::to_string(now - c.ago);
        shop.UpdatamasonryBoxText();
        RunFrames(1);
        EXPECT_EQ(Label(shop.m_supBoxTimeText), c.wait) << c.ago;
        // Exactly one of the two captions is visible at a time, so both are checked against the
        // same flag.
        EXPECT_EQ(shop.m_supBoxFreeCaption->activeSelf(), c.free) << c.ago;
        EXPECT_EQ(shop.m_supBoxPaidCaption->activeSelf(), !c.free) << c.ago;
    }
}

TEST_F(ShopTest, ABadOfferIsSkippedWithAWarningAndAGoodOneBuys) {
    // An authored offer that does not read loses its button when the shop first opens.
    screens.shop->m_Offers[1] = "lots-9";
    ShopUI& shop = OpenShop();
    EXPECT_TRUE(log->Contains("The offer \"lots-9\" is not amount-price"));
    EXPECT_FALSE(shop.m_OfferItems[1]->activeSelf());
    EXPECT_TRUE(shop.m_OfferItems[0]->activeSelf());

    // 100 gems cover the price of 20, so the refusal of "200-2x" can only come from its text. The
    // good offer then takes 100 - 20 = 80 and adds 200 materials.
    profile->masonry = 100;
    shop.ShopingUrbanMaterials("200-2x");
    EXPECT_TRUE(log->Contains("The offer \"200-2x\" is not amount-price"));
    EXPECT_EQ(profile->masonry, 100);
    shop.ShopingUrbanMaterials("200-20");
    EXPECT_EQ(profile->masonry, 80);
    EXPECT_EQ(profile->m_UrbanMaterials, 200);
    EXPECT_EQ(Label(shop.m_UrbanMaterialsText), "200");
    EXPECT_EQ(Label(shop.m_MasonryText), "80");
}

TEST_F(ShopTest, TheExtraRollJoinsTheListOnceAndAnUnlockIsAnnounced) {
    profile->RewardClear();
    profile->RandomReward(10, true, false);
    // The roll is random, so the test keeps the size of the first result and compares against it
    // instead of expecting fixed rewards.
    const size_t first = profile->RewardDataList.size();
    RewardUI& popup = *screens.reward;
    popup.entity().SetActive(true);
    popup.OpenUi(true);
    popup.InitUi();
    allRewardUi& list = *popup.allReward;
    provider->outcomes = {ScriptedVideoProvider::Outcome::Complete};
    list.OnBtnSub();
    RunFrames(10);
    // Not strictly greater, because the extra roll may win nothing.
    EXPECT_GE(profile->RewardDataList.size(), first);
    // The list shows the first roll and the extra one together, a row for each record, so records
    // shown twice or left out would change the count.
    EXPECT_EQ(list.mpiecesTowerUiList->count(), static_cast<int>(profile->RewardDataList.size()));
    EXPECT_FALSE(list.m_SubBtn->activeSelf());  // one extra roll per popup
    const size_t added = profile->RewardDataList.size() - first;
    // The note counts only the new records: with 4 before and 6 after it names 2. With none added
    // it says so in a different sentence.
    EXPECT_EQ(list.m_RollNote->text, added ? "再抽一次获得" + std::to_string(added) + "项奖励"
                                           : std::string("这次没有抽到奖励"));
    // Setting the popup up again gives the extra roll back, so the limit belongs to one showing
    // and not to the profile.
    popup.InitUi();
    EXPECT_TRUE(list.m_SubBtn->activeSelf());

    // A tower unlocked by the grant is announced in the line of its type.
    profile->UnlockTowerList = "FrostTower";
    // Closing the popup is what hands over to the announcement, so the unlock has to be in the
    // profile before this call.
    popup.OnBtn();
    unlockedUI& announce = *screens.unlocked;
    ASSERT_TRUE(announce.entity().activeSelf());
    EXPECT_FALSE(announce.unlockedUIItemList[0]->entity().activeSelf());
    // The row is picked by the tower's TypeLevel: the frost tower was built with 2, so row 2 shows
    // it and row 0, the machine gun's type, stays hidden.
    ASSERT_TRUE(announce.unlockedUIItemList[2]->entity().activeSelf());
    EXPECT_EQ(announce.unlockedUIItemList[2]->mName->text, "寒冰塔");
    announce.OnBtn();
    EXPECT_FALSE(announce.entity().activeSelf());
}

}  // namespace
