/*
 * Builds the title menu in code: one canvas with a backdrop and three stretched pages (title,
 * options, level selection), each on a canvas of its own that starts disabled. Both registered
 * scenes run the same builder and differ only in the flag for opening on the level selection. A
 * page builder creates its entities, hands the widgets to the page component and binds the buttons
 * to the shared menu, so the menu must exist before its pages. Level cards come from the level
 * intervals paired by index with a table of maps, and the saved level number decides which card is
 * marked current and which are open.
 */
#include "content/MenuScenes.h"
#include "content/ScreenKit.h"

#include <functional>
#include <vector>

#include "content/LevelCore.h"
#include "content/Presentation.h"
#include "platform/core/template.h"
#include "platform/persistence/persistence.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_system.h"
#include "progression/GameManager.h"
#include "ui/common/Widgets.h"
#include "ui/meta/LevelSelectScreen.h"
#include "ui/meta/MainMenu.h"
#include "ui/meta/MenuButtons.h"

namespace content {

using engine::Color;
using engine::Entity;
using engine::Image;
using engine::Label;
using engine::UiBuild::AddImage;
using engine::UiBuild::AddLabel;
using engine::UiBuild::Rect;
using namespace TowerDefense::UI;

const char* const kAboutUrl = "https://mergetd.example/help";

namespace {

using MenuBindings = kit::Bindings;
using kit::Call;
using kit::Text;

// Anchors are fractions of the parent with y pointing up, so offsets from the top edge are
// negative to go down.
constexpr glm::vec2 kTop{0.5f, 1.0f};
constexpr glm::vec2 kCentre{0.5f, 0.5f};
const Color kMenuButton = Color::FromRGBA(0x3b4a63ff);

// The id serves twice in a level item, as its id and as its last field, and RangeOf finds an
// item's interval again by comparing it.
struct MapEntry {
    const char* id;
    const char* description;
};
// One entry per level scene, in the order of the level ranges.
const MapEntry kMaps[] = {
    {"Level1", "两路敌人在路口会合"},
    {"Level2", "敌人绕过三道弯的长路"},
};

// Both ends are inclusive and count from 0. The default, 0 to 0, is also what an interval without
// a dash or an unknown map id gives.
struct Range {
    int first = 0, last = 0;
};
// Splits at the first dash: for "5-9" the dash is at 1, so first is 5 and last is 9. std::stoi
// throws when either side does not start with a number.
Range RangeOf(const std::string& interval) {
    Range r;
    const size_t dash = interval.find('-');
    if (dash == std::string::npos) return r;
    r.first = std::stoi(interval.substr(0, dash));
    r.last = std::stoi(interval.substr(dash + 1));
    return r;
}
// Goes from the item's id to its index in kMaps and reads the interval at that same index, so the
// two lists must keep the same order.
Range RangeOf(const Core::Game::LevelItem& item) {
    const auto& intervals = LevelIntervals();
    for (size_t i = 0; i < intervals.size() && i < std::size(kMaps); ++i)
        if (item.id == kMaps[i].id) return RangeOf(intervals[i]);
    return {};
}

// The level selection's own copy of the list, for as long as its page lives.
class LevelListHolder : public engine::Component {
public:
    // The screen keeps a pointer to this member, which is why the holder sits on the same page
    // entity instead of the list being a local of the builder.
    Core::Game::LevelList list;
};

// A live GameManager wins over the stored value, as it holds the current number. Without one the
// preference is read, and with persistence closed the answer is 0, the first level.
int SavedLevel() {
    const GameManager* gm = GameManager::instance.get();
    if (gm) return gm->GetLevelIndex();
    return engine::PersistenceOpen() ? engine::Prefs().GetInt("m_level", 0) : 0;
}

// A page: a canvas of its own under the menu's root, filling the screen.
Entity* Page(Entity& root, const std::string& name) {
    Entity* page = Rect(root, name, kCentre, {0, 0}, {0, 0});
    page->GetComponent<engine::UiRect>()->Stretch();
    // Starts disabled so that a freshly built page shows nothing; the page builders pass this
    // canvas to their page component.
    page->AddComponent<engine::Canvas>()->SetEnabled(false);
    return page;
}

// Finding "panel" stands for the whole sprite set being registered, so opening a menu scene again
// does not register it a second time.
void RegisterMenuSprites() {
    // Headless runs draw nothing but still lay the menu out with its sprites.
    if (!engine::Sprites::Find("panel")) RegisterPresentation();
}

// ------------------------------------------------------------------ the level button

engine::Template& LevelButtonTemplate() {
    // The static is created on the first call and shared by later ones, so the pointer the level
    // screen stores stays valid across scene loads.
    static engine::Template recipe("LevelSelectButton", [](Entity& e) {
        auto* rect = e.AddComponent<engine::UiRect>();
        rect->size = {440, 600};
        auto* bg = e.AddComponent<Image>();
        bg->SetSprite("panel");
        bg->color = Theme::kPanelLight;
        auto* button = e.AddComponent<engine::Button>();
        auto* level = e.AddComponent<LevelSelectButton>();
        level->m_Button = button;
        AddImage(e, "MapIcon", kTop, {0, -40}, {150, 150}, Color{1, 1, 1, 1}, "levelSelect")
            ->raycastTarget = false;
        level->titleDisplay = Text(e, "Title", kTop, {0, -210}, {400, 80}, "", 50);
        level->description = Text(e, "Description", kTop, {0, -300}, {380, 130}, "", 32, Theme::kMuted);
        for (int i = 0; i < 3; ++i) {
            // The middle star sits 12 units higher: the positions are (-110, -460), (0, -448) and
            // (110, -460).
            Image* star = AddImage(e, "Star" + std::to_string(i), kTop,
                                   {(i - 1) * 110.0f, -460.0f + (i == 1 ? 12.0f : 0.0f)}, {90, 90},
                                   Color{1, 1, 1, 1}, "starEmpty");
            // Pictures on the card ignore raycasts so that a tap on them still reaches the card's
            // button.
            star->raycastTarget = false;
            level->stars.emplace_back(star);
        }
        // Looked up when the recipe runs, so the sprites have to be registered before a card is
        // made; BuildMenu does that first.
        level->starAchieved = engine::Sprites::Find("star");
        // Added after the card's other children so it draws over them. The lock icon and text are
        // its children, so lockedMark shows or hides all three together.
        Image* shade = AddImage(e, "Locked", kCentre, {0, 0}, {440, 600}, Color{0, 0, 0, 0.6f}, "panel");
        shade->rectTransform()->Stretch();
        shade->raycastTarget = false;
        AddImage(shade->entity(), "LockIcon", kCentre, {0, 185}, {130, 130}, Color{1, 1, 1, 1}, "lock")
            ->raycastTarget = false;
        Text(shade->entity(), "LockText", kCentre, {0, -160}, {400, 70}, "尚未解锁", 44);
        level->lockedMark = &shade->entity();
    });
    return recipe;
}

// ------------------------------------------------------------------ pages

SimpleMainMenuPage* BuildTitlePage(Entity& root, MenuBindings& bind, TowerDefenseMainMenu& menu) {
    Entity* page = Page(root, "TitlePage");
    auto* title = page->AddComponent<SimpleMainMenuPage>();
    title->canvas = page->GetComponent<engine::Canvas>();
    AddImage(*page, "Emblem", kTop, {0, -260}, {260, 260}, Color{1, 1, 1, 1}, "base");
    Text(*page, "GameTitle", kTop, {0, -560}, {1000, 160}, "合成塔防", 130, Theme::kGold);
    Text(*page, "Tagline", kTop, {0, -720}, {1000, 70}, "合成更强的塔，守住你的基地", 42, Theme::kMuted);

    // The layout group places the buttons, which is why each passes a zero offset, and creation
    // order is their order on screen. Five buttons of 124 with four gaps of 28 take 732 of the 900
    // height.
    Entity* column = Rect(*page, "TitleButtons", kTop, {0, -830}, {620, 900});
    auto* group = column->AddComponent<engine::LayoutGroup>();
    group->axis = engine::LayoutGroup::Axis::Vertical;
    group->spacing = 28;
    auto button = [&](const char* name, const char* text, Color color) {
        return MakeButton(*column, name, kCentre, {0, 0}, {620, 124}, text, 50, color);
    };
    engine::Button* start = button("Start", "开始游戏", Theme::kGood);
    bind.Bind(start, [] {
        // Where the scene is not registered, the tap does nothing.
        engine::Engine& eng = engine::Engine::instance();
        // The loading screen picks the scene of the saved level number.
        if (eng.HasScene("SampleScene")) eng.LoadScene("SampleScene");
    });
    bind.Bind(button("LevelSelect", "选择关卡", Theme::kAccent),
              Call(&menu, &TowerDefenseMainMenu::ShowLevelSelectMenu));
    bind.Bind(button("Options", "选项", kMenuButton), Call(&menu, &TowerDefenseMainMenu::ShowOptionsMenu));
    engine::Button* about = button("About", "游戏帮助", kMenuButton);
    // This button and the exit button get no binding here; a component on the button's own entity
    // carries the action.
    about->entity().AddComponent<UrlOpen>()->url = kAboutUrl;
    engine::Button* exit = button("Exit", "退出游戏", Color::FromRGBA(0x6b2b2bff));
    exit->entity().AddComponent<ExitButton>();
    return title;
}

engine::Slider* VolumeRow(Entity& parent, const char* name, const char* caption, float y) {
    Entity* row = Rect(parent, name, kTop, {0, y}, {860, 150});
    Label* l = Text(*row, "Caption", {0, 0.5f}, {0, 0}, {260, 100}, caption, 48);
    l->alignment = engine::TextAnchor::MiddleLeft;
    Image* track = AddImage(*row, "Track", {1, 0.5f}, {-20, 0}, {540, 36}, Theme::kTrack, "button");
    auto* slider = track->entity().AddComponent<engine::Slider>();
    Image* fill = AddImage(track->entity(), "Fill", {0, 0.5f}, {0, 0}, {0, 0}, Theme::kAccent, "button");
    fill->rectTransform()->Stretch();
    fill->raycastTarget = false;
    Image* handle = AddImage(track->entity(), "Handle", {0, 0.5f}, {0, 0}, {76, 76}, Color{1, 1, 1, 1}, "button");
    // With a centre pivot the handle's middle, not its left edge, lies on the position it is
    // given.
    handle->rectTransform()->pivot = kCentre;
    slider->fillRect = fill->rectTransform();
    slider->handleRect = handle->rectTransform();
    slider->SetValue(1, false);
    return slider;
}

OptionsMenu* BuildOptionsPage(Entity& root, MenuBindings& bind, TowerDefenseMainMenu& menu) {
    Entity* page = Page(root, "OptionsPage");
    auto* options = page->AddComponent<OptionsMenu>();
    options->canvas = page->GetComponent<engine::Canvas>();
    Image* panel = AddImage(*page, "OptionsPanel", kCentre, {0, 60}, {960, 900}, Theme::kPanelLight, "panel");
    Entity& p = panel->entity();
    Text(p, "OptionsTitle", kTop, {0, -50}, {800, 100}, "选项", 72);
    // Rows are 150 tall and 170 apart, which leaves 20 between them.
    options->masterSlider = VolumeRow(p, "RowMaster", "主音量", -220);
    options->sfxSlider = VolumeRow(p, "RowSfx", "音效", -390);
    options->musicSlider = VolumeRow(p, "RowMusic", "音乐", -560);
    // The cast spells out the exact signature of Back, without arguments, and the menu pointer is
    // converted to the base class to match it.
    bind.Bind(MakeButton(p, "OptionsBack", {0.5f, 0}, {0, 60}, {440, 120}, "返回", 50),
              Call(static_cast<MainMenu*>(&menu), static_cast<void (MainMenu::*)()>(&MainMenu::Back)));
    return options;
}

LevelSelectScreen* BuildLevelSelectPage(Entity& root, MenuBindings& bind, TowerDefenseMainMenu& menu) {
    Entity* page = Page(root, "LevelSelectPage");
    auto* screen = page->AddComponent<LevelSelectScreen>();
    screen->canvas = page->GetComponent<engine::Canvas>();
    Text(*page, "LevelSelectTitle", kTop, {0, -200}, {900, 110}, "选择关卡", 80);
    Text(*page, "LevelSelectHint", kTop, {0, -300}, {960, 60}, "进入地图后从当前关卡继续", 36, Theme::kMuted);

    Entity* view = Rect(*page, "LevelScroll", kCentre, {0, 40}, {1000, 680});
    view->AddComponent<engine::RectClip>();
    auto* scroll = view->AddComponent<engine::ScrollView>();
    scroll->vertical = false;
    Image* catcher = view->AddComponent<Image>();  // drags anywhere in the view scroll it
    catcher->color = Color{0, 0, 0, 0};
    // The row is wider than it looks: two 440 cards, the 1-wide spacer, three gaps of 40 and 40
    // padding at each end need 1081, more than the 1000 of the view, so it scrolls.
    Entity* row = Rect(*view, "LevelRow", {0, 0.5f}, {0, 0}, {1000, 620});
    auto* group = row->AddComponent<engine::LayoutGroup>();
    group->axis = engine::LayoutGroup::Axis::Horizontal;
    group->spacing = 40;
    group->paddingLeft = group->paddingRight = 40;
    group->fitContent = true;
    scroll->content = row->GetComponent<engine::UiRect>();
    auto* mouseScroll = view->AddComponent<MouseScroll>();

    Entity* spacer = Rect(*row, "RightBuffer", kCentre, {0, 0}, {1, 600});
    screen->rightBuffer = spacer;
    screen->layout = row;
    screen->mouseScroll = mouseScroll;
    screen->button = &LevelButtonTemplate();
    // The map that holds the saved level says so on its card.
    const int saved = SavedLevel();
    // Works on a copy, because the shipped list is shared and must not pick up the "current level"
    // line added below.
    std::vector<Core::Game::LevelItem> items = ShippedLevelList().Values();
    for (auto& item : items) {
        const Range r = RangeOf(item);
        // With a range of 5 to 9 and a saved 7, the card gains a line naming level 8. A saved
        // number beyond every range marks no card.
        if (saved >= r.first && saved <= r.last)
            item.description += "\n当前：第 " + std::to_string(saved + 1) + " 关";
    }
    // The list moves into the holder before its address is taken, so the screen never points at
    // the local vector.
    auto* holder = page->AddComponent<LevelListHolder>();
    holder->list = Core::Game::LevelList(std::move(items));
    screen->levels = &holder->list;
    // Reads the saved level anew on each call, while the marker on the card is fixed when the page
    // is built.
    screen->isOpen = [](const Core::Game::LevelItem& item) { return LevelReached(item, SavedLevel()); };
    engine::Button* back = MakeButton(*page, "LevelSelectBack", {0.5f, 0}, {0, 240}, {440, 120}, "返回", 50);
    screen->backButton = back;
    bind.Bind(back, Call(&menu, &TowerDefenseMainMenu::ShowTitleScreen));
    return screen;
}

void BuildMenu(bool onLevelSelect) {
    RegisterMenuSprites();
    Entity* root = engine::UiBuild::Canvas("MainMenuCanvas", 50);
    root->GetComponent<engine::Canvas>()->matchHeight = 0.5f;
    Image* bg = AddImage(*root, "Backdrop", kCentre, {0, 0}, {0, 0}, Color::FromRGBA(0x16233aff));
    bg->rectTransform()->Stretch();
    // The anchors span the full width and the lowest 12% of the height, so a zero size adds
    // nothing to that area. The road below has equal x anchors, so there its 220 is the real
    // width.
    Image* ground = AddImage(*root, "Ground", {0.5f, 0}, {0, 0}, {0, 0}, Palette::kGround);
    ground->rectTransform()->anchorMin = {0, 0};
    ground->rectTransform()->anchorMax = {1, 0.12f};
    ground->rectTransform()->size = {0, 0};
    Image* road = AddImage(*root, "Road", {0.5f, 0}, {0, 0}, {220, 0}, Palette::kRoad);
    road->rectTransform()->anchorMin = {0.5f, 0};
    road->rectTransform()->anchorMax = {0.5f, 0.12f};
    road->rectTransform()->size = {220, 0};

    auto* bind = root->AddComponent<MenuBindings>();
    // The menu comes first among the root's components so its pages exist when it shows one.
    Entity* menuEntity = Rect(*root, "TowerDefenseMainMenu", kCentre, {0, 0}, {0, 0});
    menuEntity->GetComponent<engine::UiRect>()->Stretch();
    auto* menu = menuEntity->AddComponent<TowerDefenseMainMenu>();
    menu->startOnLevelSelect = onLevelSelect;
    // Each page binds its buttons to the menu and is then stored in it, so the pointers run both
    // ways.
    menu->titleMenu = BuildTitlePage(*menuEntity, *bind, *menu);
    menu->optionsMenu = BuildOptionsPage(*menuEntity, *bind, *menu);
    menu->levelSelectMenu = BuildLevelSelectPage(*menuEntity, *bind, *menu);
}

}  // namespace

// Built once on first use, so the returned reference stays valid and later calls cost nothing.
const Core::Game::LevelList& ShippedLevelList() {
    static const Core::Game::LevelList list = [] {
        std::vector<Core::Game::LevelItem> items;
        const auto& intervals = LevelIntervals();
        for (size_t i = 0; i < intervals.size() && i < std::size(kMaps); ++i) {
            // An interval "0-4" becomes a name showing levels 1–5.
            const Range r = RangeOf(intervals[i]);
            // Players count levels from 1; the saved numbers count from 0.
            const std::string name =
                "第 " + std::to_string(r.first + 1) + "–" + std::to_string(r.last + 1) + " 关";
            items.push_back({kMaps[i].id, name, kMaps[i].description, kMaps[i].id});
        }
        return Core::Game::LevelList(std::move(items));
    }();
    return list;
}

// Checks only the lower end, so a map stays open after its last level is passed: with a range of 5
// to 9 it is closed at 4 and open at 5 and at 12.
bool LevelReached(const Core::Game::LevelItem& item, int savedLevel) {
    return savedLevel >= RangeOf(item).first;
}

void RegisterMenuScenes() {
    engine::Engine& eng = engine::Engine::instance();
    // Only the builders are registered here; the menu's entities are created when a scene is
    // loaded.
    eng.RegisterScene("MainMenu", [](engine::Scene&) { BuildMenu(false); });
    eng.RegisterScene("LevelSelect", [](engine::Scene&) { BuildMenu(true); });
}

}  // namespace content
