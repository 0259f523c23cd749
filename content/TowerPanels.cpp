#include "content/TowerPanels.h"
#include "content/ScreenKit.h"

#include <memory>

#include "content/Towers.h"
#include "platform/anim/animation.h"
#include "platform/core/render_data.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_system.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"
#include "ui/common/Widgets.h"
#include "ui/level/BuildInfoUI.h"
#include "ui/level/BuildSidebar.h"
#include "ui/level/GameUI.h"
#include "ui/level/RadiusVisualizerController.h"
#include "ui/level/TowerUI.h"

namespace content {

namespace {

using kit::Text;

using engine::Color;
using engine::Entity;
using engine::Image;
using engine::Label;
using engine::UiBuild::AddImage;
using engine::UiBuild::AddLabel;
using engine::UiBuild::Rect;
using namespace TowerDefense::UI;

// A clear edge over a faint fill, both in the tower's colour (the controller keeps these
// opacities and takes the colour from the tower).
const engine::Template& RingTemplate() {
    // Static because BuildRings stores this object's address in the controller; a local template
    // would leave that pointer dangling.
    static const engine::Template ring("RangeRing", [](Entity& e) {
        auto* edge = e.AddComponent<engine::ShapeRenderer>();
        edge->primitive = engine::ShapePrimitive::Ring;
        edge->ringInner = 0.95f;
        edge->color = Color{1, 1, 1, 0.9f};
        // The fill sits on a child so that edge and disc each have their own renderer and opacity,
        // 0.9 against 0.18.
        Entity* fill = e.CreateChild("Fill");
        auto* disc = fill->AddComponent<engine::ShapeRenderer>();
        disc->primitive = engine::ShapePrimitive::Disc;
        disc->color = Color{1, 1, 1, 0.18f};
        // Starts inactive, so a ring stays unseen until something turns it on.
        e.SetActive(false);
    });
    return ring;
}

// A tower's picture on the side bar until the icon set has one: its character on a disc.
void RegisterTowerIcons(const TowerDefense::Towers::TowerLibrary& library) {
    for (const TowerDefense::Towers::Tower* tower : library) {
        // The picture comes from the first level alone. A null tower, an empty level list or a
        // null first level is skipped before levels[0] is dereferenced.
        if (!tower || tower->levels.empty() || !tower->levels[0]) continue;
        const auto* level = tower->levels[0]->GetPrototypeComponent<TowerDefense::Towers::TowerLevel>();
        if (!level || !level->levelData || level->levelData->icon.empty()) continue;
        const std::string& name = level->levelData->icon;
        // An icon already registered wins, so real art is kept, and two towers sharing an icon
        // name, or a second run, register it just once.
        if (engine::Sprites::Has(name)) continue;
        engine::Sprite s;
        s.name = name;
        s.shape = engine::Sprite::Shape::Circle;
        s.fill = Color::FromRGBA(0x34495eff);
        s.border = Color::FromRGBA(0xf5c542ff);
        s.borderWidth = 0.06f;
        // The icon name serves twice: as the key the sprite is found by and as the text drawn on
        // the disc.
        s.glyph = name;
        s.glyphColor = Theme::kText;
        engine::Sprites::Register(s);
    }
}

// Creates the rings as an entity of their own, outside the UI canvases, and gives the build flow
// the controller.
void BuildRings(GameUI& buildFlow) {
    Entity* e = engine::Engine::instance().CreateEntity("RangeRings");
    auto* rings = e->AddComponent<RadiusVisualizerController>();
    rings->ringTemplate = &RingTemplate();
    // Over the pads and the bench's covers, under everything standing on them.
    rings->radiusVisualizerHeight = 0.35f;
    buildFlow.radiusVisualizerController = rings;
}

// Makes the panel's opening or closing clip. Opening scales from 0.85 to 1 over 0.15 seconds and
// closing runs the same two keys backwards, so one ends where the other begins.
std::shared_ptr<const engine::AnimationClip> PanelClip(const char* name, bool show) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    clip->length = 0.15f;
    clip->scale = show ? std::vector<engine::AnimationClip::Key3>{{0, glm::vec3(0.85f)}, {0.15f, glm::vec3(1)}}
                       : std::vector<engine::AnimationClip::Key3>{{0, glm::vec3(1)}, {0.15f, glm::vec3(0.85f)}};
    // The end event sits at 0.15, the same moment as the last key and the clip length; change all
    // three together, or the event no longer marks the end of the motion.
    clip->events = {{0.15f, show ? "ShowEnd" : "HideEnd"}};
    return clip;
}

// Splits the work over two entities: the layer carries TowerUI and BuildInfoUI, while the panel
// below it carries the labels, buttons and animation player.
void BuildPanel(GameUI& buildFlow) {
    Entity* layer = engine::UiBuild::Canvas("TowerPanelLayer", 110);
    layer->GetComponent<engine::Canvas>()->matchHeight = 0.5f;
    // Just the canvas is switched off; the layer entity is left active along with the components
    // added to it below.
    layer->GetComponent<engine::Canvas>()->SetEnabled(false);
    // Only the panel takes pointers; the rest of the screen plays on.
    Image* panel = AddImage(*layer, "TowerPanel", {0, 0}, {540, 960}, {640, 400},
                            Theme::kPanelLight, "panel");
    Entity& p = panel->entity();
    auto* info = p.AddComponent<TowerInfoDisplay>();
    info->towerName = Text(p, "TowerName", {0, 1}, {30, -20}, {380, 64}, "", 48, Theme::kGold,
                           engine::TextAnchor::MiddleLeft);
    // With the pivot in the label's top left corner, the offset (30, -20) reads as 30 in and 20
    // down from the panel's corner. The labels below set their pivots for the same reason.
    info->towerName->rectTransform()->pivot = {0, 1};
    info->level = Text(p, "TowerLevelText", {1, 1}, {-110, -20}, {200, 64}, "", 40, Theme::kText,
                       engine::TextAnchor::MiddleRight);
    // Pivoted on its right edge, which stops 110 short of the panel's right side and leaves the
    // corner to the close button.
    info->level->rectTransform()->pivot = {1, 1};
    info->dps = Text(p, "TowerDps", {0, 1}, {30, -100}, {300, 52}, "", 34, Theme::kText,
                     engine::TextAnchor::MiddleLeft);
    info->dps->rectTransform()->pivot = {0, 1};
    // Shares a row with the damage label: that one spans 30 to 330, this one 340 to 610, inside a
    // panel 640 wide.
    info->range = Text(p, "TowerRange", {0, 1}, {340, -100}, {270, 52}, "", 34, Theme::kText,
                       engine::TextAnchor::MiddleLeft);
    info->range->rectTransform()->pivot = {0, 1};
    info->health = Text(p, "TowerHealth", {0, 1}, {30, -160}, {300, 52}, "", 34, Theme::kText,
                        engine::TextAnchor::MiddleLeft);
    info->health->rectTransform()->pivot = {0, 1};
    Label* hint = Text(p, "TowerHint", {0, 1}, {30, -220}, {580, 52}, "两座同类同级的塔合并即可升级", 30,
                       Theme::kMuted, engine::TextAnchor::MiddleLeft);
    hint->rectTransform()->pivot = {0, 1};

    auto* ui = layer->AddComponent<TowerUI>();
    ui->towerInfoDisplay = info;
    // The same label is held by both the info display and TowerUI, so a change made through either
    // shows in both.
    ui->towerName = info->towerName;
    ui->upgradeDescription = hint;
    ui->panelRectTransform = panel->rectTransform();
    // The main screen's bottom panel (gold, city level, the purchase button).
    ui->bottomReserved = 560;
    engine::Button* sell = MakeButton(p, "TowerSell", {0, 0}, {30, 24}, {280, 96}, "出售", 40,
                                      Theme::kBad);
    ui->sellButton = sell;
    ui->sellLabel = ButtonLabel(*sell);
    // Has the same anchor, offset and size as the sell button, so it takes that button's place
    // when shown; it starts hidden.
    engine::Button* confirm = MakeButton(p, "TowerSellConfirm", {0, 0}, {30, 24}, {280, 96},
                                         "确认出售", 40, Color::FromRGBA(0xb71c1cff));
    ui->sellConfirmButton = confirm;
    ui->confirmationButtons.emplace_back(&confirm->entity());
    confirm->entity().SetActive(false);
    engine::Button* upgrade = MakeButton(p, "TowerUpgrade", {1, 0}, {-30, 24}, {280, 96}, "升级",
                                         40, Theme::kGood);
    ui->upgradeButton = upgrade;
    ui->upgradeLabel = ButtonLabel(*upgrade);
    upgrade->entity().SetActive(false);
    ui->closeButton = MakeButton(p, "TowerClose", {1, 1}, {-16, -16}, {72, 72}, "×", 44,
                                 Color::FromRGBA(0x3b4a63ff));

    // The player belongs to the panel, so the clips scale the panel and not the whole layer.
    auto* anim = p.AddComponent<engine::AnimationPlayer>();
    anim->playAutomatically = false;
    // Unscaled time lets the panel open and close at normal speed while the game is paused or sped
    // up.
    anim->useUnscaledTime = true;
    anim->AddClip(PanelClip("Show", true));
    anim->AddClip(PanelClip("Hide", false));
    auto* buildInfo = layer->AddComponent<BuildInfoUI>();
    buildInfo->anim = anim;
    buildFlow.towerUI = ui;
    buildFlow.buildInfoUI = buildInfo;
}

const engine::Template& SpawnButtonTemplate() {
    static const engine::Template button("TowerSpawnButton", [](Entity& e) {
        auto* rect = e.AddComponent<engine::UiRect>();
        rect->size = {112, 124};
        auto* bg = e.AddComponent<Image>();
        bg->sprite = engine::Sprites::Find("button");
        bg->color = Color::FromRGBA(0x24324aff);
        auto* b = e.AddComponent<engine::Button>();
        auto* spawn = e.AddComponent<TowerSpawnButton>();
        spawn->buyButton = b;
        // Created without a sprite name, unlike the coin and lock, because the picture depends on
        // the tower.
        spawn->towerIcon = AddImage(e, "Icon", {0.5f, 1}, {0, -8}, {76, 76}, Color{1, 1, 1, 1});
        spawn->towerIcon->rectTransform()->pivot = {0.5f, 1};
        spawn->energyIcon = AddImage(e, "Coin", {0, 0}, {28, 22}, {28, 28}, Color{1, 1, 1, 1}, "coin");
        spawn->buttonText = Text(e, "Price", {0, 0}, {74, 22}, {64, 34}, "", 28, Theme::kGold);
        spawn->lockIcon = AddImage(e, "Lock", {1, 1}, {-18, -18}, {36, 36}, Color{1, 1, 1, 1}, "lock");
    });
    return button;
}

// Buttons are 124 high with gaps of 10, so five need 5 × 124 + 4 × 10 = 660 of the column's 700; a
// sixth would need 794.
void BuildSidebarColumn() {
    Entity* layer = engine::UiBuild::Canvas("TowerSidebarLayer", 15);
    layer->GetComponent<engine::Canvas>()->matchHeight = 0.5f;
    // The left edge, between the band and the main screen's bottom panel.
    Entity* column = Rect(*layer, "TowerSidebar", {0, 1}, {12, -560}, {112, 700});
    column->GetComponent<engine::UiRect>()->pivot = {0, 1};
    auto* group = column->AddComponent<engine::LayoutGroup>();
    group->axis = engine::LayoutGroup::Axis::Vertical;
    group->spacing = 10;
    auto* sidebar = column->AddComponent<BuildSidebar>();
    sidebar->towerSpawnButton = &SpawnButtonTemplate();
    // Without developer tools the build ends here, and clearSaveLabel is not assigned.
    if (!BuildSidebar::developerTools()) return;
    // The developer's buttons, at the right edge under the band, over the main screen: never
    // in a player's build.
    Entity* devLayer = engine::UiBuild::Canvas("DeveloperToolsLayer", 150);
    devLayer->GetComponent<engine::Canvas>()->matchHeight = 0.5f;
    Entity* dev = Rect(*devLayer, "DeveloperTools", {1, 1}, {-8, -200}, {120, 400});
    dev->GetComponent<engine::UiRect>()->pivot = {1, 1};
    auto* devGroup = dev->AddComponent<engine::LayoutGroup>();
    devGroup->axis = engine::LayoutGroup::Axis::Vertical;
    devGroup->spacing = 8;
    const Color devColor = Color::FromRGBA(0x6d4c41ff);
    // The layout group arranges these, so all share the offset (0, 0). Four take 4 × 84 + 3 × 8 =
    // 360 of the 400 available.
    auto add = [&](const char* name, const char* text) {
        return MakeButton(*dev, name, {0.5f, 0.5f}, {0, 0}, {120, 84}, text, 28, devColor);
    };
    engine::Button* start = add("DevStartWave", "开波");
    engine::Button* gold = add("DevAddGold", "+1000");
    engine::Button* grant = add("DevFragments", "碎片");
    engine::Button* clear = add("DevClearSave", "清档");
    sidebar->clearSaveLabel = ButtonLabel(*clear);
    // Keeps the click subscriptions with the developer column, since locals would be gone when
    // this function returns, and drops them when the column is destroyed.
    struct DevButtons : engine::Component {
        std::vector<engine::Subscription> subs;
        void OnDestroy() override { subs.clear(); }
    };
    auto* keep = dev->AddComponent<DevButtons>();
    keep->subs.push_back(start->onClick.Subscribe(sidebar, &BuildSidebar::StartWaveButtonPressed));
    keep->subs.push_back(gold->onClick.Subscribe(sidebar, &BuildSidebar::AddCurrencyButtonPressed));
    keep->subs.push_back(grant->onClick.Subscribe(sidebar, &BuildSidebar::Debug_AddTowerFragments));
    // The sidebar lives on another layer and may go first, so the handler holds a Ref and checks
    // it on each click instead of keeping a raw pointer.
    engine::Ref<BuildSidebar> bar(sidebar);
    keep->subs.push_back(clear->onClick.Subscribe([bar] {
        if (BuildSidebar* s = bar.get()) (void)s->ClearSave();
    }));
}

}  // namespace

// Call before BuildTowerPanels; switching it on later does not add the developer column to a
// sidebar already built.
void EnableDeveloperTools(bool enabled) {
    BuildSidebar::EnableDeveloperTools(enabled);
}

// A missing tower library skips only the icons. Each call creates new entities and overwrites the
// pointers in buildFlow without removing the earlier ones, so it is meant to run once per GameUI.
void BuildTowerPanels(GameUI& buildFlow) {
    if (const TowerDefense::Towers::TowerLibrary* library = GameTowerLibrary())
        RegisterTowerIcons(*library);
    BuildRings(buildFlow);
    BuildPanel(buildFlow);
    BuildSidebarColumn();
}

}  // namespace content
