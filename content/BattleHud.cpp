/*
 * Puts the battle screen together from canvas layers, and registers two scenes that show the end
 * screen for a win and a loss. BuildBattleHud creates the layers with their sort orders and passes
 * them to the builders, which create the widgets and store them in the components that drive them
 * at run time. The pause menu component therefore exists before the top band, whose pause button
 * it receives. The end scenes stand on BuildLevelCore and add a component that raises the level's
 * result after a delay.
 */
#include "content/BattleHud.h"
#include "content/ScreenKit.h"

#include "content/LevelCore.h"
#include "content/Presentation.h"
#include "level/LevelManager.h"
#include "level/PlayerHomeBase.h"
#include "platform/persistence/persistence.h"
#include "platform/ui/hole_overlay.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/ui_system.h"
#include "progression/GameManager.h"
#include "ui/common/Widgets.h"
#include "ui/level/EndGameScreen.h"
#include "ui/level/GameSpeedControl.h"
#include "ui/level/GuideGoalOverlay.h"
#include "ui/level/LevelBanner.h"
#include "ui/level/PauseMenu.h"
#include "ui/level/ReadOuts.h"
#include "ui/level/SettingsPanel.h"
#include "ui/level/amageFigure.h"

namespace content {

using engine::Color;
using engine::Entity;
using engine::Image;
using engine::Label;
using engine::UiBuild::AddImage;
using engine::UiBuild::AddLabel;
using engine::UiBuild::Rect;
using namespace TowerDefense::UI;

namespace {

using kit::Text;

constexpr glm::vec2 kTop{0.5f, 1.0f};

// A full-screen canvas layer.
Entity* Layer(const char* name, int sortOrder) {
    Entity* c = engine::UiBuild::Canvas(name, sortOrder);
    c->GetComponent<engine::Canvas>()->matchHeight = 0.5f;
    return c;
}

// A bar with a fill on a dark track; answers the fill.
Image* Bar(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
           glm::vec2 size, Color fillColor) {
    Image* track = AddImage(parent, name, anchor, offset, size, Theme::kTrack);
    Image* fill = AddImage(track->entity(), name + "Fill", {0.5f, 0.5f}, {0, 0}, size, fillColor);
    // The inset of 3 on each side leaves a rim of the track visible round the fill.
    fill->rectTransform()->Stretch(3, 3, 3, 3);
    fill->type = Image::Type::Filled;
    fill->fillAmount = 0;
    return fill;
}

// Shows the saved level number ("第 12 关"), marking a boss level.
class LevelNumberUI : public engine::Component {
public:
    engine::Ref<Label> display;
    // Runs each tick but touches the text only when the level differs from the one shown. An index
    // is one less than the number on screen, so 11 reads 12; with no GameManager it is -1 and a
    // dash appears. The new value is noted even if display is not set, so display has to be
    // assigned before the first tick.
    void OnTick() override {
        const GameManager* gm = GameManager::instance.get();
        const int level = gm ? gm->GetLevelIndex() : -1;
        if (level == m_Shown) return;
        m_Shown = level;
        if (Label* l = display.get())
            l->text = level >= 0 ? "第 " + std::to_string(level + 1) + " 关" : "第 — 关";
    }

private:
    // Neither a level index nor the -1 for a missing manager, so the first tick writes the text in
    // both cases.
    int m_Shown = -2;
};

// Fills the band and wires its components. The pause button is the one part that belongs to
// another layer's component, so it is handed over through pause.
void BuildTopBand(Entity& hud, PauseMenu& pause) {
    Image* band = AddImage(hud, "TopBand", kTop, {0, 0}, {1080, 190}, Theme::kPanel);
    // The anchors span the full width, so the size's x turns to 0, meaning no extra width, and
    // only the height of 190 counts.
    band->rectTransform()->anchorMin = {0, 1};
    band->rectTransform()->anchorMax = {1, 1};
    band->rectTransform()->size = {0, 190};
    Entity& b = band->entity();

    // Gold, top left.
    CurrencyReadout* gold =
        CurrencyReadout::Create(b, "Gold", {0, 1}, {24, -22}, {300, 76}, "coin");
    b.AddComponent<CurrencyUI>()->display = gold->amount;

    // Level number and the level's progress, in the middle.
    Label* level = Text(b, "Level", kTop, {-40, -20}, {360, 72}, "", 50);
    b.AddComponent<LevelNumberUI>()->display = level;
    // BuildBattleHud looks this box up as TopBand/Wave to point the guide at it; renaming it or
    // the band would make the guide vanish without an error.
    Entity* waveBox = Rect(b, "Wave", {0, 0}, {24, 20}, {560, 56});
    Image* waveFill = Bar(*waveBox, "WaveBar", {0, 0.5f}, {0, 0}, {560, 44}, Theme::kAccent);
    Label* kills = Text(waveFill->entity(), "Kills", {0.5f, 0.5f}, {0, 0}, {560, 44}, "", 30);
    kills->rectTransform()->Stretch();
    auto* wave = waveBox->AddComponent<WaveUI>();
    wave->waveFillImage = waveFill;
    wave->killsDisplay = kills;
    wave->fillByEliminations = true;

    // Base health, bottom right.
    Entity* baseBox = Rect(b, "BaseHealth", {1, 0}, {-24, 20}, {440, 56});
    AddImage(*baseBox, "BaseIcon", {0, 0.5f}, {0, 0}, {50, 50}, Color{1, 1, 1, 1}, "base");
    Image* baseFill = Bar(*baseBox, "BaseBar", {1, 0.5f}, {0, 0}, {380, 44}, Theme::kGood);
    Label* baseText = Text(baseFill->entity(), "BaseText", {0.5f, 0.5f}, {0, 0}, {380, 44}, "", 30);
    baseText->rectTransform()->Stretch();
    auto* health = baseBox->AddComponent<PlayerBaseHealth>();
    health->display = baseText;
    health->healthFill = baseFill;

    // Speed and pause, top right.
    engine::Button* speed = MakeButton(b, "Speed", {1, 1}, {-150, -22}, {116, 76}, "1×", 40,
                                       Color::FromRGBA(0x3b4a63ff));
    auto* speedControl = b.AddComponent<GameSpeedControl>();
    speedControl->speedButton = speed;
    speedControl->speedLabel = ButtonLabel(*speed);
    engine::Button* pauseButton = MakeButton(b, "Pause", {1, 1}, {-20, -22}, {116, 76}, "Ⅱ", 40,
                                             Color::FromRGBA(0x3b4a63ff));
    pause.pauseButton = pauseButton;
}

// Builds the settings dialog hidden and answers its component, which sits on the dimming image, so
// switching that one entity on or off takes the panel with it.
setUi* BuildSettings(Entity& layer) {
    Image* dim = AddImage(layer, "SettingsDim", {0.5f, 0.5f}, {0, 0}, {1080, 1920},
                          Color{0, 0, 0, 0.55f});
    dim->rectTransform()->Stretch();
    Entity& d = dim->entity();
    Image* panel = AddImage(d, "SettingsPanel", {0.5f, 0.5f}, {0, 0}, {820, 980}, Theme::kPanelLight, "panel");
    Entity& p = panel->entity();
    auto* settings = d.AddComponent<setUi>();
    Text(p, "SettingsTitle", kTop, {0, -40}, {700, 90}, "设置", 64);
    // Four parallel lists: one index gives the caption, the row's name and the toggle and label
    // fields it fills. Index 2, for example, is the high frame rate row with
    // m_isHFpsActivateToggle and hfpsLabel. A new row needs an entry in all four and a higher loop
    // bound.
    const char* names[4] = {"音乐", "音效", "高帧率", "伤害数字"};
    const char* rows[4] = {"RowMusic", "RowSound", "RowHFps", "RowActText"};
    engine::Ref<engine::Toggle>* toggles[4] = {
        &settings->m_isMusicActivateToggle, &settings->m_isSoundActivateToggle,
        &settings->m_isHFpsActivateToggle, &settings->m_isActTextActivateToggle};
    engine::Ref<Label>* labels[4] = {&settings->musicLabel, &settings->soundLabel,
                                     &settings->hfpsLabel, &settings->actTextLabel};
    for (int i = 0; i < 4; ++i) {
        Entity* row = Rect(p, rows[i], kTop, {0, -180.0f - i * 140.0f}, {700, 110});
        Label* n = Text(*row, "Name", {0, 0.5f}, {10, 0}, {330, 100}, names[i], 48);
        n->alignment = engine::TextAnchor::MiddleLeft;
        Image* box = AddImage(*row, "Switch", {1, 0.5f}, {0, 0}, {300, 96}, Color::FromRGBA(0x2a3344ff), "button");
        auto* toggle = box->entity().AddComponent<engine::Toggle>();
        Image* knob = AddImage(box->entity(), "On", {0.5f, 0.5f}, {0, 0}, {300, 96}, Theme::kGood, "button");
        knob->rectTransform()->Stretch(6, 6, 6, 6);
        toggle->graphic = knob;
        Label* state = Text(box->entity(), "State", {0.5f, 0.5f}, {0, 0}, {300, 96}, "开启", 44);
        state->rectTransform()->Stretch();
        *toggles[i] = toggle;
        *labels[i] = state;
    }
    settings->closeButton = MakeButton(p, "SettingsBack", {0.5f, 0}, {0, 50}, {420, 110}, "返回", 48);
    d.SetActive(false);
    return settings;
}

// Expects an entity made by Layer, since it takes the canvas from it. The menu's pauseButton and
// settings are not set here but by BuildTopBand and BuildBattleHud.
void BuildPauseMenu(Entity& layer, PauseMenu& menu) {
    auto* canvas = layer.GetComponent<engine::Canvas>();
    Image* dim = AddImage(layer, "PauseDim", {0.5f, 0.5f}, {0, 0}, {1080, 1920}, Color{0, 0, 0, 0.6f});
    dim->rectTransform()->Stretch();
    // Tall enough for all five buttons while a first press shows its confirm button.
    Image* panel = AddImage(dim->entity(), "PausePanel", {0.5f, 0.5f}, {0, 0}, {820, 1000}, Theme::kPanelLight, "panel");
    Entity& p = panel->entity();
    // A faint plain band behind the title; the pause menu dims it further while it is disabled.
    Image* top = AddImage(p, "PauseTop", kTop, {0, -20}, {780, 200}, Color{1, 1, 1, 0.06f});
    menu.topPanel = top;
    menu.topPanelColor = top->color;
    menu.topPanelDisabledColor = Color{1, 1, 1, 0.02f};
    menu.titleText = Text(top->entity(), "PauseTitle", kTop, {0, -20}, {740, 90}, "", 64);
    menu.descriptionText = Text(top->entity(), "PauseDescription", kTop, {0, -110}, {740, 70}, "", 38, Theme::kMuted);

    Entity* column = Rect(p, "PauseButtons", kTop, {0, -250}, {600, 820});
    // The group places the buttons, hence the zero offsets passed to them. Five of them need 5 *
    // 112 + 4 * 22 = 648 units, and all six 782, which the column's 820 can hold.
    auto* group = column->AddComponent<engine::LayoutGroup>();
    group->axis = engine::LayoutGroup::Axis::Vertical;
    group->spacing = 22;
    auto button = [&](const char* name, const char* text, Color c) {
        return MakeButton(*column, name, {0.5f, 0.5f}, {0, 0}, {600, 112}, text, 46, c);
    };
    menu.resumeButton = button("Resume", "继续游戏", Theme::kGood);
    menu.settingsButton = button("Settings", "设置", Theme::kAccent);
    menu.restartButton = button("Restart", "重新开始", Color::FromRGBA(0x3b4a63ff));
    menu.restartConfirmButton = button("RestartConfirm", "确认重新开始", Theme::kBad);
    menu.levelSelectButton = button("LevelSelect", "选择关卡", Color::FromRGBA(0x3b4a63ff));
    menu.levelSelectConfirmButton = button("LevelSelectConfirm", "确认离开", Theme::kBad);
    menu.restartConfirmButton->entity().SetActive(false);
    menu.levelSelectConfirmButton->entity().SetActive(false);
    menu.pauseMenuCanvas = canvas;
}

// Covers the screen with an overlay that has its hole at target's rectangle. The component that
// runs the step sits on the layer, not on the overlay it is given, so it does not depend on the
// overlay being active.
void BuildGuideOverlay(Entity& layer, Entity& target) {
    Entity* overlay = Rect(layer, "GuideOverlay", {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    overlay->GetComponent<engine::UiRect>()->Stretch();
    auto* hole = overlay->AddComponent<engine::HoleOverlay>();
    hole->target = target.GetComponent<engine::UiRect>();
    // A card under the words keeps them readable over the busy main screen.
    AddImage(*overlay, "GuideCard", {0.5f, 0.5f}, {0, 50}, {960, 400}, Theme::kPanelLight, "panel");
    Text(*overlay, "GuideText", {0.5f, 0.5f}, {0, 120}, {900, 200},
         "消灭本关全部敌人即可过关\n上方进度条显示已击败的敌人", 46);
    engine::Button* ok = MakeButton(*overlay, "GuideOk", {0.5f, 0.5f}, {0, -60}, {360, 110}, "知道了", 46);
    // The closing step of the first level's guide: it waits for the hint cards.
    auto* goal = layer.AddComponent<GuideGoalOverlay>();
    goal->overlay = overlay;
    goal->okButton = ok;
}

}  // namespace

// Order matters: the PauseMenu component has to exist before the band is built, and the band
// before the guide, which looks for the wave box in it. The sort orders decide what covers what,
// so settings at 210 lie over the pause menu at 200 that holds their button.
void BuildBattleHud() {
    // Whoever builds a level (the game, a test, a benchmark) gets the sprites it names.
    RegisterPresentation();
    // Layers: damage numbers over the world, the band, the main screen (100), the banner, then
    // the modal layers (guide, end screen, pause menu, settings) over everything.
    Entity* figures = Layer("DamageFigures", 5);
    auto* figureRect = Rect(*figures, "Figures", {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    figureRect->GetComponent<engine::UiRect>()->Stretch();
    // This layer covers the whole screen; without the group it could swallow presses meant for
    // what lies beneath.
    auto* groupNoHits = figures->AddComponent<engine::UiGroup>();
    groupNoHits->blocksPointer = false;
    figureRect->AddComponent<amageFigure>();

    Entity* hud = Layer("BattleHud", 10);
    Entity* menuLayer = Layer("PauseMenu", 200);
    auto* pause = menuLayer->AddComponent<PauseMenu>();
    BuildTopBand(*hud, *pause);

    // The banner under the band: it takes no pointer, so play goes on beneath it.
    Entity* bannerLayer = Layer("Banner", 120);
    bannerLayer->AddComponent<engine::UiGroup>()->blocksPointer = false;
    Label* word = Text(*bannerLayer, "BannerText", kTop, {0, -300}, {900, 170}, "", 130);
    word->shadowColor = Color{0, 0, 0, 0.8f};
    word->shadowOffset = {5, -5};
    bannerLayer->AddComponent<LevelBanner>()->text = word;

    BuildPauseMenu(*menuLayer, *pause);
    Entity* settingsLayer = Layer("Settings", 210);
    pause->settings = BuildSettings(*settingsLayer);

    const GameManager* gm = GameManager::instance.get();
    // Without a GameManager the saved preference decides, and with nothing saved it counts as 0,
    // so the guide then appears.
    const int level = gm ? gm->GetLevelIndex() : engine::Prefs().GetInt("m_level", 0);
    // Only the first level gets a guide, and its layer is created only once the wave box is found.
    if (level == 0)
        if (Entity* wave = hud->FindChild("TopBand/Wave")) BuildGuideOverlay(*Layer("Guide", 180), *wave);
}

// ------------------------------------------------------------------ end-of-level test scenes

namespace {

// Raises the level's result after a short while, as levels of another kind would.
class RaiseResult : public engine::Component {
public:
    bool win = true;
    float after = 1.0f;
    float baseHealth = 0.7f;  // share of the base's health left when the result comes
    // The delay is read here, while win and baseHealth are read only in Raise, so the builder can
    // set those up to that moment.
    void OnBeforeFirstTick() override {
        engine::Engine::instance().Invoke(this, "Raise", &RaiseResult::Raise, after);
    }
    // Sets the health first so that listeners to the result already see it: at 0.7 a base with a
    // maximum of 10 is left with 7. Without a level manager there is nothing to raise and the call
    // ends.
    void Raise() {
        auto* lm = TowerDefense::Level::LevelManager::instance.get();
        if (!lm) return;
        for (const auto& b : lm->homeBases)
            if (b) b->configuration.SetHealth(b->configuration.maxHealth * baseHealth);
        (win ? lm->levelCompleted : lm->levelFailed).Raise();
    }
};

void BuildEndGameScene(bool win) {
    LevelCoreConfig config;
    config.introSeconds = 0;
    // Without an intro the profile loads before the purse exists and cannot hand it the saved
    // gold; the purse writes itself into the profile, so it starts from that gold instead.
    config.startingCurrency = GameManager::SavedGoldCoin();
    BuildLevelCore(config);
    Entity* layer = Layer("EndGame", 190);
    auto* screen = layer->AddComponent<EndGameScreen>();
    screen->endGameCanvas = layer->GetComponent<engine::Canvas>();
    Image* dim = AddImage(*layer, "EndDim", {0.5f, 0.5f}, {0, 0}, {1080, 1920}, Color{0, 0, 0, 0.55f});
    dim->rectTransform()->Stretch();
    Image* panel = AddImage(dim->entity(), "EndPanel", {0.5f, 0.5f}, {0, 60}, {860, 1000}, Theme::kPanelLight, "panel");
    screen->background = panel;
    Entity& p = panel->entity();
    screen->endGameMessageText = Text(p, "EndHeadline", kTop, {0, -60}, {800, 120}, "", 72);
    Entity* starsBox = Rect(p, "Stars", kTop, {0, -250}, {600, 160});
    auto* stars = starsBox->AddComponent<ScorePanel>();
    // The middle star stands 20 higher, and x runs -190, 0, 190. All start with the empty sprite.
    for (int i = 0; i < 3; ++i)
        stars->starImages.emplace_back(AddImage(*starsBox, "Star" + std::to_string(i), {0.5f, 0.5f},
                                                {(i - 1) * 190.0f, i == 1 ? 20.0f : 0.0f}, {150, 150},
                                                Color{1, 1, 1, 1}, "starEmpty"));
    // White leaves the sprite's own colours alone; earned stars differ by their sprite, not by a
    // tint.
    stars->achievedStarColor = Color{1, 1, 1, 1};
    stars->achievedStarSprite = engine::Sprites::Find("star");
    screen->scorePanel = stars;
    // The field nextLevelButton is a canvas of its own around the real button, nextButton, so that
    // the screen can treat it apart from the panel.
    Entity* nextCanvas = Rect(p, "NextLevel", {0.5f, 0.5f}, {0, -80}, {560, 120});
    nextCanvas->AddComponent<engine::Canvas>();
    screen->nextLevelButton = nextCanvas->GetComponent<engine::Canvas>();
    screen->nextButton = MakeButton(*nextCanvas, "Next", {0.5f, 0.5f}, {0, 0}, {560, 120}, "下一关", 48, Theme::kGood);
    screen->restartButton = MakeButton(p, "Restart", {0.5f, 0}, {0, 220}, {560, 120}, "重新开始", 48);
    screen->menuButton = MakeButton(p, "Menu", {0.5f, 0}, {0, 70}, {560, 120}, "主菜单", 48,
                                    Color::FromRGBA(0x3b4a63ff));
    auto* raise = engine::Engine::instance().CreateEntity("RaiseResult")->AddComponent<RaiseResult>();
    raise->win = win;
    raise->baseHealth = win ? 0.7f : 0.0f;
}

}  // namespace

// Only registers the builders; a scene's entities are created when the engine runs its function.
void RegisterEndGameScenes() {
    engine::Engine& eng = engine::Engine::instance();
    eng.RegisterScene("EndGameWin", [](engine::Scene&) { BuildEndGameScene(true); });
    eng.RegisterScene("EndGameLose", [](engine::Scene&) { BuildEndGameScene(false); });
}

}  // namespace content
