#include "content/MainScreen.h"
#include "content/ScreenKit.h"

#include <functional>
#include <vector>

#include "content/BuyControl.h"
#include "content/MetaScreens.h"
#include "content/Presentation.h"
#include "content/TowerHub.h"
#include "level/LevelManager.h"
#include "platform/ads/rewarded_video.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "progression/GameManager.h"
#include "ui/level/GameUI.h"
#include "ui/meta/Example.h"
#include "ui/meta/MainUI.h"
#include "ui/meta/RewardUI.h"
#include "ui/meta/ShopUI.h"

namespace content {

using engine::Color;
using engine::Entity;
using engine::Ref;
using engine::UiBuild::AddImage;
using engine::UiBuild::AddLabel;
using engine::UiBuild::Rect;
using namespace TowerDefense::UI;

namespace {

using ButtonBindings = kit::Bindings;
using kit::Call;
using kit::Text;

const Color kWhite{1, 1, 1, 1};
const Color kDim{0.75f, 0.78f, 0.82f, 1};
const Color kGold = Palette::kGold;

// A button with a caption; the action runs on a click.
Entity* MakeButton(ButtonBindings& bindings, Entity& parent, const std::string& name,
                   glm::vec2 anchor, glm::vec2 at, glm::vec2 size, const std::string& caption,
                   float fontSize, std::function<void()> action, Color color = Color{1, 1, 1, 1}) {
    auto* image = AddImage(parent, name, anchor, at, size, color, "button");
    Text(image->entity(), "Caption", {0.5f, 0.5f}, {0, 0}, size, caption, fontSize);
    auto* button = image->entity().AddComponent<engine::Button>();
    bindings.subs.push_back(button->onClick.Subscribe(std::move(action)));
    return &image->entity();
}

Entity* Panel(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 at,
              glm::vec2 size) {
    return &AddImage(parent, name, anchor, at, size, kWhite, "panel")->entity();
}

// A full-screen shade that swallows taps, with a centred panel.
Entity* Dialog(Entity& root, const std::string& name, glm::vec2 size, Entity*& panel) {
    Entity* shade = Rect(root, name, {0.5f, 0.5f}, {0, 0}, {0, 0});
    shade->GetComponent<engine::UiRect>()->Stretch();
    shade->AddComponent<engine::Image>()->color = Color{0, 0, 0, 0.55f};
    panel = Panel(*shade, "Panel", {0.5f, 0.5f}, {0, 0}, size);
    return shade;
}

void BuildLevelPath(ButtonBindings& bindings, Entity& root, MainUI& main) {
    Entity* path = Rect(root, "LevelPath", {0.5f, 1}, {0, -360}, {100, 100});
    path->transform().SetLocalScale(glm::vec3(1.9f, 1.9f, 1));
    for (int i = 0; i < 6; ++i) {
        Entity* e = Rect(*path, "MainUiItem" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {84, 84});
        auto* item = e->AddComponent<MainUiItem>();
        Entity* use =
            &AddImage(*e, "Use", {0.5f, 0.5f}, {0, 0}, {96, 96}, kWhite, "pathCurrent")->entity();
        AddImage(*e, "Disc", {0.5f, 0.5f}, {0, 0}, {76, 76}, kWhite, "pathLevel");
        item->m_Use = use;
        item->m_Level = Text(*e, "Level", {0.5f, 0.5f}, {0, 0}, {80, 44}, "", 32);
        Entity* boss =
            &AddImage(*e, "Boss", {0.5f, 0.5f}, {26, 26}, {36, 36}, kWhite, "boss")->entity();
        boss->SetActive(false);
        item->m_boss = boss;
        Entity* tips =
            MakeButton(bindings, *e, "BossTips", {0.5f, 0.5f}, {0, -70}, {110, 44}, "挑战首领", 20,
                       Call(item, &MainUiItem::Boss), Color{0.85f, 0.3f, 0.9f, 1});
        tips->SetActive(false);
        item->m_bossTips = tips;
        main.m_MainUiItemList.emplace_back(item);
    }
    Text(root, "PathCaption", {0.5f, 1}, {0, -225}, {700, 50}, "关卡进度", 34, kDim);
}

// The right edge of the field is the one strip no level's road crosses: the menus and the
// boosts stand there in one column of round buttons, so nothing covers the road or the pads.
constexpr float kColumnX = -82;      // from the right edge, reference pixels
constexpr float kColumnTop = -520;   // from the top, under the level path
constexpr float kMenuStep = 124;
constexpr float kBoostTop = kColumnTop - 3 * kMenuStep - 20;
constexpr float kBoostStep = 150;  // room for the time under each boost

// A round button with an icon and a caption under it; the action runs on a click.
Entity* IconButton(ButtonBindings& bindings, Entity& parent, const std::string& name, float y,
                   const char* sprite, const std::string& caption,
                   std::function<void()> action) {
    const glm::vec2 at{kColumnX, y};
    auto* disc = AddImage(parent, name, {1, 1}, at, {112, 112}, Color{0.09f, 0.12f, 0.18f, 0.88f},
                          "level");
    AddImage(disc->entity(), "Icon", {0.5f, 0.5f}, {0, 12}, {64, 64}, kWhite, sprite)
        ->raycastTarget = false;
    Text(disc->entity(), "Caption", {0.5f, 0.5f}, {0, -36}, {160, 32}, caption, 24);
    auto* button = disc->entity().AddComponent<engine::Button>();
    bindings.subs.push_back(button->onClick.Subscribe(std::move(action)));
    return &disc->entity();
}

void BuildMenus(ButtonBindings& bindings, Entity& root, MainUI& main) {
    struct Menu {
        const char* caption;
        const char* sprite;
        void (MainUI::*action)();
    } menus[] = {{"商店", "shop", &MainUI::OpenShop},
                 {"防御塔", "towers", &MainUI::OpenTowerUI},
                 {"设置", "settings", &MainUI::OpenSetMenuUi}};
    for (int i = 0; i < 3; ++i)
        IconButton(bindings, root, std::string("Menu") + menus[i].caption,
                   kColumnTop - i * kMenuStep, menus[i].sprite,
                   menus[i].caption, Call(&main, menus[i].action));
}

// Each boost is a round button that starts its video; its time left shows under the icon,
// so a running boost is seen at a glance.
void BuildBoosts(ButtonBindings& bindings, Entity& root, MainUI& main) {
    struct Row {
        const char* icon;
        const char* caption;
        void (MainUI::*action)();
        Ref<engine::Label> MainUI::*label;
    } rows[] = {
        {"doubleIncome", "双倍收益", &MainUI::ActivationProfit, &MainUI::m_ProfitTimeText},
        {"attackBoost", "攻击加倍", &MainUI::ActivationAct, &MainUI::m_ActTimeText},
        {"autoMerge", "自动合成", &MainUI::ActivationAutoTime, &MainUI::m_AutoTimeText},
    };
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        Entity* button = IconButton(bindings, root, std::string("Boost") + r.icon,
                                    kBoostTop - i * kBoostStep, r.icon, r.caption,
                                    Call(&main, r.action));
        // The corner mark says a video pays for it.
        main.*r.label = Ref<engine::Label>(
            Text(*button, "BoostTime", {0.5f, 0.5f}, {0, -72}, {170, 30}, "00:00:00", 22, kGold));
        AddImage(*button, "Video", {1, 1}, {-14, -14}, {40, 40}, kWhite, "video")->raycastTarget =
            false;
    }
}

// A slim bar under the bench: the field above it, the road down to the home base, stays in
// sight.
void BuildConsole(ButtonBindings& bindings, Entity& root, MainUI& main) {
    Entity* bar =
        Panel(root, "Console", {0.5f, 0}, {0, kConsoleBottom}, {1040, kConsoleHeight});
    auto* console = bar->AddComponent<Console>();
    const glm::vec2 c{0.5f, 0.5f};
    Entity* counter = Rect(*bar, "new_myCoin", c, {-465, 0}, {60, 60});
    AddImage(*counter, "CoinIcon", c, {0, 0}, {60, 60}, kWhite, "coin");
    console->m_GoldCoinText = Text(*bar, "Gold", c, {-310, 0}, {200, 60}, "0", 40, kGold);
    console->m_GoldCoinText->alignment = engine::TextAnchor::MiddleLeft;
    AddImage(*bar, "CityIcon", c, {-150, 0}, {54, 54}, kWhite, "city");
    console->m_CityLevelText = Text(*bar, "CityLevel", c, {-20, 0}, {180, 56}, "LV.1", 34);
    console->m_CityLevelText->alignment = engine::TextAnchor::MiddleLeft;
    Entity* buy = MakeButton(bindings, *bar, "PurchaseTower", c, {300, 0}, {400, 108}, "", 40,
                             Call(console, &Console::purchaseTower), Color{1, 0.75f, 0.25f, 1});
    Text(*buy, "BuyCaption", c, {0, 20}, {380, 50}, "购买防御塔", 34);
    AddBuyDrag(*buy);
    AddImage(*buy, "PriceIcon", c, {-40, -27}, {36, 36}, kWhite, "coin");
    console->m_PurchaseTowerCost =
        Text(*buy, "Price", c, {30, -27}, {120, 40}, "4", 30, Color{0.2f, 0.1f, 0, 1});
    // The flying coin, copied by the main screen: it flies to the counter.
    Entity* coin = &AddImage(*counter, "Coin_01", c, {0, 0}, {48, 48}, kWhite, "coin")->entity();
    coin->GetComponent<engine::Image>()->raycastTarget = false;
    main.m_Coin_01 = coin;
}

Entity* BuildNotice(ButtonBindings& bindings, Entity& root, MainUI& main) {
    Entity* panel = nullptr;
    Entity* notice = Dialog(root, "NoTOpenUi", {760, 420}, panel);
    Text(*panel, "Title", {0.5f, 0.5f}, {0, 100}, {700, 80}, "敬请期待", 56);
    Text(*panel, "Body", {0.5f, 0.5f}, {0, 10}, {700, 80}, "这个功能还没有开放", 38, kDim);
    MakeButton(bindings, *panel, "Close", {0.5f, 0.5f}, {0, -120}, {300, 100}, "知道了", 40,
               Call(&main, &MainUI::CloseNoTOpenUi));
    notice->SetActive(false);
    return notice;
}

OffLineRewarUi* BuildOffline(ButtonBindings& bindings, Entity& root) {
    Entity* panel = nullptr;
    Entity* dialog = Dialog(root, "OffLineRewarUi", {820, 640}, panel);
    auto* offline = dialog->AddComponent<OffLineRewarUi>();
    Text(*panel, "Title", {0.5f, 0.5f}, {0, 220}, {760, 80}, "离线收益", 60);
    Text(*panel, "Body", {0.5f, 0.5f}, {0, 130}, {760, 60}, "你不在的时候，城市为你赚到了", 34,
         kDim);
    AddImage(*panel, "CoinIcon", {0.5f, 0.5f}, {-150, 20}, {100, 100}, kWhite, "coin");
    offline->m_Gold = Text(*panel, "Gold", {0.5f, 0.5f}, {60, 20}, {360, 100}, "0", 72, kGold);
    MakeButton(bindings, *panel, "Take", {0.5f, 0.5f}, {-190, -200}, {320, 120}, "领取", 44,
               Call(offline, &OffLineRewarUi::CloseUi));
    MakeButton(bindings, *panel, "Reward2B", {0.5f, 0.5f}, {190, -200}, {320, 120}, "看视频领三倍",
               38, Call(offline, &OffLineRewarUi::Reward2B), Color{0.3f, 0.8f, 0.45f, 1});
    dialog->SetActive(false);
    return offline;
}

// The tutorial's steps 0 to 12, each a hint panel shown while the step is open.
// A tapped hint ends its step and opens the next of its block; the last step of level 0's
// block starts the first wave, the last of a later block lets the paused game run again.
void TapGuideStep(int k) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    gm->EndGuideList(k);
    const int blockEnd = k <= 5 ? 5 : k <= 8 ? 8 : 12;
    if (k < blockEnd && gm->OpenGuideList(k + 1)) return;
    if (k == 5 && TowerDefense::Level::LevelManager::instanceExists())
        TowerDefense::Level::LevelManager::instance->BuildingCompleted();
    if (k > 5 && TowerDefense::UI::GameUI::instanceExists())
        TowerDefense::UI::GameUI::instance->Unpause();
}

bool& GuideEnabled() {
    static bool enabled = false;
    return enabled;
}

void BuildGuide(ButtonBindings& bindings, Entity& root) {
    // Each card of the first level asks for the deed that ends it: the first purchase ends 1,
    // the fourth tower 2, a merge 3, a move to a battle position 4; 5 goes two seconds after
    // that move, when the first wave starts.
    static const char* kSteps[] = {
        "欢迎来到防线！敌人会沿着道路走向基地，消灭它们赢得金币。",
        "点击下方的“购买防御塔”，花金币买一座塔放到空位上。",
        "再买几座塔：两座相同的塔可以合成一座更强的塔。",
        "把两座相同等级的塔拖到一起，合成一座更强的塔。",
        "把塔拖到道路旁的战斗位上，它会自动攻击敌人。",
        "右侧的加速按钮看完视频可获得双倍收益、攻击加倍或自动合成。",
        "恭喜过了五关！点击“防御塔”看看你的塔。",
        "在这里可以查看每座塔的星级和碎片。",
        "选中机枪塔，用碎片和物资为它升星。",
        "第十关到了！再次打开“防御塔”。",
        "声望徽章攒够三个可以提升城市等级，塔的售价随之提高。",
        "岗位碎片可以提升岗位等级，开放更多战斗位。",
        "新手引导完成，祝你守城顺利！",
    };
    Entity* holder = Rect(root, "Guide", {0.5f, 0.5f}, {0, 0}, {0, 0});
    holder->GetComponent<engine::UiRect>()->Stretch();
    auto* g = holder->AddComponent<guide>();
    for (int k = 0; k < 13; ++k) {
        // The cards shown over the tower hub and its upgrade screens (7, 8, 10, 11) sit at the
        // bottom, below the entries they speak of; the others over the field, near the top.
        const bool overHub = k == 7 || k == 8 || k == 10 || k == 11;
        Entity* step = Panel(*holder, "GuideStep" + std::to_string(k), {0.5f, 0.5f},
                             {0, overHub ? -820.0f : 380.0f}, {900, 200});
        Text(*step, "Hint", {0.5f, 0.5f}, {0, 14}, {840, 150}, kSteps[k], 38);
        Text(*step, "Next", {1, 0}, {-110, 26}, {200, 40}, "点击继续", 28, kDim);
        auto* button = step->AddComponent<engine::Button>();
        bindings.subs.push_back(button->onClick.Subscribe([k] { TapGuideStep(k); }));
        step->SetActive(false);
        g->m_guideObjList.emplace_back(step);
    }
}

}  // namespace

// The main screen's own shapes: the level path's discs and their marker ring.
void RegisterMainScreenSprites() {
    engine::Sprite disc;
    disc.name = "pathLevel";
    disc.shape = engine::Sprite::Shape::Circle;
    disc.fill = Color::FromRGBA(0x2f80edff);
    disc.border = Color::FromRGBA(0xe3f2fdff);
    disc.borderWidth = 0.06f;
    engine::Sprites::Register(disc);
    engine::Sprite ring = disc;
    ring.name = "pathCurrent";
    ring.fill = Color::FromRGBA(0xffd54fff);
    ring.border = Color{0, 0, 0, 0};
    ring.borderWidth = 0;
    engine::Sprites::Register(ring);
}

namespace {

// A video button tapped before a video has loaded says so: over every dialog (the shop and
// the reward list have such buttons too), taking no pointer, gone again by itself.
void BuildVideoNotice() {
    Example* ads = Example::instance.get();
    if (!ads) return;
    Entity* layer = engine::UiBuild::Canvas("VideoNoticeCanvas", 300);
    layer->AddComponent<engine::UiGroup>()->blocksPointer = false;
    Entity* box = Panel(*layer, "VideoNotice", {0.5f, 0.5f}, {0, -320}, {680, 120});
    box->GetComponent<engine::Image>()->raycastTarget = false;
    ads->notice = Text(*box, "Text", {0.5f, 0.5f}, {0, 0}, {660, 100}, "", 42);
    ads->noticeBox = box;
    box->SetActive(false);
}

}  // namespace

void BuildMainScreen() {
    // Headless runs draw nothing but still lay the screen out with its sprites.
    RegisterPresentation();
    RegisterMainScreenSprites();
    Entity* root = engine::UiBuild::Canvas("MainScreenCanvas", 100);
    auto* bindings = root->AddComponent<ButtonBindings>();
    Entity* mainEntity = Rect(*root, MainUI::kEntityName, {0.5f, 0.5f}, {0, 0}, {0, 0});
    mainEntity->GetComponent<engine::UiRect>()->Stretch();
    auto* main = mainEntity->AddComponent<MainUI>();

    BuildLevelPath(*bindings, *mainEntity, *main);
    BuildBoosts(*bindings, *mainEntity, *main);
    BuildConsole(*bindings, *mainEntity, *main);

    BuildMenus(*bindings, *mainEntity, *main);

    Entity* banner = Panel(*mainEntity, "LevelCleared", {0.5f, 0.5f}, {0, 200}, {700, 160});
    Text(*banner, "Text", {0.5f, 0.5f}, {0, 0}, {680, 140}, "关卡完成！", 72, kGold);
    banner->GetComponent<engine::Image>()->raycastTarget = false;
    banner->SetActive(false);
    main->m_AnimatorWIn = banner;

    // Under the guide: its hints at levels 5 and 10 point into the hub.
    BuildTowerHub(*mainEntity, main);
    if (GuideEnabled()) BuildGuide(*bindings, *mainEntity);
    main->m_OffLineRewarUi = BuildOffline(*bindings, *root);
    main->m_NoTOpenUi = BuildNotice(*bindings, *root, *main);
    const MetaScreens dialogs = BuildMetaScreens();
    main->m_ShopUI = &dialogs.shop->entity();
    main->m_SetMenuUi = &dialogs.setMenu->entity();
    BuildVideoNotice();
}

void EnableGuide(bool enabled) {
    GuideEnabled() = enabled;
    // The tutorial is shown exactly when a person is there to tap; so is the reward list.
    TowerDefense::UI::RewardUI::closeByItself = !enabled;
}

void InstallRewardedVideo(engine::Engine& engine, const std::string& provider) {
    engine::RewardedVideos::system().SetProvider(engine::RewardedVideos::MakeProvider(provider));
    Entity* e = engine.CreateEntity("Example");
    e->DontDestroyOnLoad();
    e->AddComponent<Example>();
}

}  // namespace content
