/*
 * Builds the tower hub as one hidden, full-screen entity tree: a list of level and tower cards,
 * four rows of badge slots, and the detail, badge and upgrade screens that open over them. The
 * builders only lay out widgets and store them in the fields of the screen components, which fill
 * in the texts and pictures. Taps run through subscriptions kept in one bindings component on the
 * hub's root, so that component has to exist before the first button is made. The upgrade screens
 * also go to the build flow, but only at the first frame.
 */
#include "content/TowerHub.h"
#include "content/ScreenKit.h"

#include <functional>
#include <string>
#include <vector>

#include "content/MetaSprites.h"
#include "content/Towers.h"
#include "level/LevelManager.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "towers/Tower.h"
#include "towers/TowerLibrary.h"
#include "ui/common/Widgets.h"
#include "ui/level/GameUI.h"
#include "ui/meta/BadgeScreens.h"
#include "ui/meta/MainUI.h"
#include "ui/meta/TowerScreens.h"

namespace content {

using engine::Color;
using engine::Entity;
using engine::Image;
using engine::Label;
using engine::Ref;
using engine::UiBuild::AddImage;
using engine::UiBuild::AddLabel;
using engine::UiBuild::Rect;
using namespace TowerDefense::UI;
namespace Theme = TowerDefense::UI::Theme;

namespace {

using HubBindings = kit::Bindings;
using kit::Call;

// Used as the anchor nearly everywhere here, so positions are offsets from the parent's centre,
// with y growing upwards.
const glm::vec2 kCentre{0.5f, 0.5f};
const Color kWhite{1, 1, 1, 1};
const Color kShade{0, 0, 0, 0.6f};
const Color kCard = Color::FromRGBA(0x1d2636ff);
const Color kGreen = Color::FromRGBA(0x43a047ff);
const Color kOrange = Color::FromRGBA(0xef8f00ff);

// Gives the build flow the two upgrade screens once the scene is alive.
class UpgradeScreensHandOver : public engine::Component {
public:
    Ref<TowerUP> towerUP, CityUP;
    // Without a build flow there is nobody to hand the screens to. Fields that already hold a
    // screen keep it, so this only fills gaps.
    void OnBeforeFirstTick() override {
        if (!GameUI::instanceExists()) return;
        GameUI& ui = *GameUI::instance;
        if (!ui.towerUP) ui.towerUP = towerUP;
        if (!ui.CityUP) ui.CityUP = CityUP;
    }
};

// The hub lays everything out from its cards' centres.
Label* Text(Entity& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
            const std::string& text, float fontSize, Color color = Theme::kText,
            engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
    return kit::Text(parent, name, kCentre, at, size, text, fontSize, color, align);
}

// Makes a captioned button and stores its subscription in the hub's bindings, so the action stays
// connected until the hub is destroyed. The returned pointer matters only to screens that later
// change the button.
engine::Button* Button(HubBindings& b, Entity& parent, const std::string& name, glm::vec2 at,
                       glm::vec2 size, const std::string& caption, float fontSize,
                       std::function<void()> action, Color color = Theme::kAccent) {
    engine::Button* button =
        MakeButton(parent, name, kCentre, at, size, caption, fontSize, color);
    b.subs.push_back(button->onClick.Subscribe(std::move(action)));
    return button;
}

Entity* Panel(Entity& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
              Color color = kWhite) {
    return &AddImage(parent, name, kCentre, at, size, color, "panel")->entity();
}

// A full-screen shade that swallows taps, holding a centred panel.
Entity* Overlay(Entity& parent, const std::string& name, glm::vec2 panelSize, Entity*& panel) {
    // The zero size is replaced at once by Stretch, which makes the shade fill its parent. Callers
    // put their screen component on the returned shade, not on the panel, so switching that entity
    // off hides both. The shade is returned active; each caller hides it when its widgets are
    // complete.
    Entity* shade = Rect(parent, name, kCentre, {0, 0}, {0, 0});
    shade->GetComponent<engine::UiRect>()->Stretch();
    shade->AddComponent<Image>()->color = kShade;
    panel = Panel(*shade, "Panel", {0, 0}, panelSize);
    return shade;
}

// A small coloured tag ("可升级", "使用中"), hidden until its owner shows it.
Entity* Tag(Entity& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
            const std::string& text, Color color) {
    // Tags lie on top of tappable cards, so the background must not take the tap from the card's
    // button.
    Image* bg = AddImage(parent, name, kCentre, at, size, color, "button");
    bg->raycastTarget = false;
    // The text size follows the tag's height: 44 gives about 27, and 34 gives about 21.
    Text(bg->entity(), "Text", {0, 0}, size, text, size.y * 0.62f);
    bg->entity().SetActive(false);
    return &bg->entity();
}

// The returned row serves two fields in the callers: the row itself as the progress, and its
// amount label as the text that goes with it.
ProgressRow* Bar(Entity& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                 const std::string& caption, Color fill = Theme::kGood) {
    return ProgressRow::Create(parent, name, kCentre, at, size, caption, fill);
}

// The names of the towers of each type in the library, for the badge rows' captions.
std::string TypeCaption(int type) {
    std::string caption;
    if (const TowerDefense::Towers::TowerLibrary* library = GameTowerLibrary())
        for (const TowerDefense::Towers::Tower* t : *library)
            if (t && t->TypeLevel == type) caption += (caption.empty() ? "" : "·") + t->cnName;
    // With no library, or no tower of this type, the caption falls back to a number counted from
    // 1, so type 0 reads "类型1".
    return caption.empty() ? "类型" + std::to_string(type + 1) : caption;
}

// ------------------------------------------------------------------ the hub's list

TowerItem* LevelCard(HubBindings& b, Entity& parent, const std::string& subject, glm::vec2 at,
                     const std::string& title, const std::string& sprite,
                     const std::string& barCaption) {
    // Builds the wide card of a level that is not a tower's. The subject goes into mTowerName, the
    // field where TowerCard puts a tower's name, so both kinds of card share one component and one
    // tap handler.
    Image* card = AddImage(parent, "TowerItem" + subject, kCentre, at, {500, 200}, kCard, "panel");
    auto* item = card->entity().AddComponent<TowerItem>();
    item->mTowerName = subject;
    // The whole card is the button. Call holds the item by reference, so a tap after the item is
    // gone does nothing.
    b.subs.push_back(card->entity().AddComponent<engine::Button>()->onClick.Subscribe(
        Call(item, &TowerItem::OnBtn)));
    AddImage(card->entity(), "Icon", kCentre, {-175, 20}, {120, 120}, kWhite, sprite)->raycastTarget =
        false;
    item->m_name = Text(card->entity(), "Name", {20, 50}, {280, 60}, title, 40, Theme::kText,
                        engine::TextAnchor::MiddleLeft);
    Text(card->entity(), "LevelCaption", {20, -5}, {120, 50}, "等级", 30, Theme::kMuted,
         engine::TextAnchor::MiddleLeft);
    item->mLevel = Text(card->entity(), "Level", {120, -5}, {120, 50}, "1", 40, Theme::kGold,
                        engine::TextAnchor::MiddleLeft);
    ProgressRow* bar = Bar(card->entity(), "Progress", {60, -65}, {360, 40}, barCaption);
    item->mProgress = bar;
    item->mTowerFragmentText = bar->amount;
    // Shares its spot with the "已满级" tag below, so only one of the two can be readable at a time.
    item->mIsLevel = Tag(card->entity(), "IsLevel", {180, 70}, {120, 44}, "可升级", kGreen);
    if (subject == "post")
        item->mIsMax = Tag(card->entity(), "IsMax", {180, 70}, {120, 44}, "已满级", kOrange);
    return item;
}

TowerItem* TowerCard(HubBindings& b, Entity& parent, const TowerDefense::Towers::Tower& tower,
                     glm::vec2 at) {
    // Builds the narrow card of one library tower. The name, portrait and caption are read from
    // the tower here, while the star count, fragments and tags start as placeholders for the item
    // to update.
    Image* card = AddImage(parent, "TowerItem" + tower.towerName, kCentre, at, {200, 330}, kCard,
                           "panel");
    auto* item = card->entity().AddComponent<TowerItem>();
    item->mTowerName = tower.towerName;
    b.subs.push_back(card->entity().AddComponent<engine::Button>()->onClick.Subscribe(
        Call(item, &TowerItem::OnBtn)));
    AddImage(card->entity(), "Portrait", kCentre, {0, 75}, {130, 130}, kWhite, tower.HeadSprite)
        ->raycastTarget = false;
    item->m_name = Text(card->entity(), "Name", {0, -20}, {190, 46}, tower.cnName, 32);
    AddImage(card->entity(), "Star", kCentre, {-30, -70}, {40, 40}, kWhite, "star")->raycastTarget =
        false;
    item->mLevel = Text(card->entity(), "Level", {25, -70}, {70, 46}, "0", 36, Theme::kGold,
                        engine::TextAnchor::MiddleLeft);
    ProgressRow* bar = Bar(card->entity(), "Progress", {0, -125}, {180, 36}, "");
    item->mProgress = bar;
    item->mTowerFragmentText = bar->amount;
    // The tags are 96 wide and centred 48 to either side, so this one covers -96 to 0 and its
    // neighbour 0 to 96. They meet in the middle and stay within the card's half width of 100.
    item->mSelection = Tag(card->entity(), "Selection", {-48, 145}, {96, 34}, "使用中",
                           Theme::kAccent);
    item->mIsLevel = Tag(card->entity(), "IsLevel", {48, 145}, {96, 34}, "可升级", kGreen);
    // Takes the same spot as the "可升级" tag, so the two are alternatives.
    item->mIsStarMax = Tag(card->entity(), "IsStarMax", {48, 145}, {96, 34}, "满星", kOrange);
    // A locked tower shows under a shade with a lock.
    Image* lock = AddImage(card->entity(), "Locked", kCentre, {0, 0}, {200, 330},
                           Color{0, 0, 0, 0.55f}, "panel");
    // The shade covers the whole card but lets taps through, so a locked tower's card still
    // reaches its button.
    lock->raycastTarget = false;
    AddImage(lock->entity(), "LockIcon", kCentre, {0, 75}, {80, 80}, kWhite, "lock")->raycastTarget =
        false;
    Text(lock->entity(), "LockText", {0, 10}, {190, 40}, "未解锁", 30, Theme::kMuted);
    lock->entity().SetActive(false);
    // Despite its name, this field holds the lock's shade: the entity is to be active while the
    // tower is locked.
    item->isUnlock = &lock->entity();
    return item;
}

TowerBadgeLevelItemUi* Slot(HubBindings& b, Entity& parent, newTowerUI& hub, int type, int index,
                            glm::vec2 at) {
    // Builds one badge slot. The name joins type and index, so type 2 and index 3 give "Slot23";
    // it stays unique while both are single digits.
    Image* bg = AddImage(parent, "Slot" + std::to_string(type) + std::to_string(index), kCentre, at,
                         {150, 150}, kCard, "panel");
    auto* slot = bg->entity().AddComponent<TowerBadgeLevelItemUi>();
    slot->TowerLevelType = type;
    slot->levelIndex = index;
    auto* button = bg->entity().AddComponent<engine::Button>();
    // The slot keeps its button as well, unlike the cards, so it can reach the button without a
    // search.
    slot->m_Button = button;
    b.subs.push_back(button->onClick.Subscribe(Call(slot, &TowerBadgeLevelItemUi::OnBtn)));
    Image* picture = AddImage(bg->entity(), "Badge", kCentre, {0, 14}, {100, 100}, kWhite);
    picture->raycastTarget = false;
    // The picture has no sprite yet, and would show as a plain white square if it started visible.
    picture->entity().SetActive(false);
    slot->m_Image = picture;
    slot->m_Text = Text(bg->entity(), "Text", {0, -52}, {150, 40}, "", 28);
    Image* lock = AddImage(bg->entity(), "Lock", kCentre, {0, 0}, {150, 150}, Color{0, 0, 0, 0.5f},
                           "panel");
    lock->raycastTarget = false;
    AddImage(lock->entity(), "LockIcon", kCentre, {0, 18}, {64, 64}, kWhite, "lock")->raycastTarget =
        false;
    // The stars needed are ten per position: index 0 reads 10 and index 3 reads 40, as the caption
    // above the rows says. This is only the text, so a change of the unlock rule has to be
    // repeated here and in that caption.
    Text(lock->entity(), "Need", {0, -46}, {150, 36}, std::to_string((index + 1) * 10) + "星解锁",
         26, Theme::kMuted);
    // The lock starts visible, unlike the one on a tower card, so a slot looks locked until its
    // component says otherwise.
    slot->m_islock = &lock->entity();
    slot->m_newTowerUI = engine::Ref<newTowerUI>(&hub);
    return slot;
}

// ------------------------------------------------------------------ upgrade screens

TowerUPShow* BuildPromotionResult(HubBindings& b, Entity& parent) {
    Entity* panel = nullptr;
    // Builds the notice of a successful promotion. The empty labels are for TowerUPShow to fill;
    // captions that never change are created here and not kept.
    Entity* shade = Overlay(parent, "TowerUPShow", {820, 900}, panel);
    auto* show = shade->AddComponent<TowerUPShow>();
    Text(*panel, "Title", {0, 370}, {760, 80}, "升星成功", 60, Theme::kGold);
    show->m_Image = AddImage(*panel, "Portrait", kCentre, {0, 210}, {180, 180}, kWhite);
    show->m_name = Text(*panel, "Name", {0, 80}, {700, 60}, "", 44);
    AddImage(*panel, "Star", kCentre, {-40, 15}, {50, 50}, kWhite, "star");
    show->mLevel = Text(*panel, "Level", {60, 15}, {120, 60}, "", 44, Theme::kGold,
                        engine::TextAnchor::MiddleLeft);
    Text(*panel, "NowCaption", {-200, -70}, {300, 50}, "星阶数值", 32, Theme::kMuted);
    show->m_StarLevelText_now = Text(*panel, "Now", {140, -70}, {380, 50}, "", 34);
    Text(*panel, "GainCaption", {-200, -140}, {300, 50}, "本次提升", 32, Theme::kMuted);
    show->m_StarLevelText__next = Text(*panel, "Gain", {140, -140}, {380, 50}, "", 34, kGreen);
    Text(*panel, "FireRateCaption", {-200, -210}, {300, 50}, "攻击速度", 32, Theme::kMuted);
    show->m_FireRateText = Text(*panel, "FireRate", {140, -210}, {380, 50}, "", 34);
    Text(*panel, "RadiusCaption", {-200, -280}, {300, 50}, "攻击范围", 32, Theme::kMuted);
    show->m_effectRadiusText = Text(*panel, "Radius", {140, -280}, {380, 50}, "", 34);
    Button(b, *panel, "Ok", {0, -380}, {300, 100}, "确定", 40, Call(show, &TowerUPShow::Cloes));
    shade->SetActive(false);
    return show;
}

TowerUP* BuildTowerUpgrade(HubBindings& b, Entity& parent) {
    Entity* panel = nullptr;
    // Builds the screen that promotes a tower's stars or puts the tower to use. Its component sits
    // on the shade, so the methods bound to the buttons act on the whole overlay.
    Entity* shade = Overlay(parent, "TowerUP", {980, 1380}, panel);
    auto* up = shade->AddComponent<TowerUP>();
    up->m_name = Text(*panel, "Name", {0, 610}, {600, 80}, "", 56);
    Button(b, *panel, "Close", {390, 610}, {150, 80}, "关闭", 34, Call(up, &TowerUP::Close),
           Theme::kBad);
    up->m_Image = AddImage(*panel, "Portrait", kCentre, {-290, 400}, {240, 240}, kWhite);
    AddImage(*panel, "Star", kCentre, {-320, 240}, {50, 50}, kWhite, "star");
    up->mLevel = Text(*panel, "Level", {-220, 240}, {100, 60}, "", 44, Theme::kGold,
                      engine::TextAnchor::MiddleLeft);
    Text(*panel, "ScoreCaption", {-10, 500}, {200, 50}, "当前战力", 30, Theme::kMuted);
    up->m_score_now = Text(*panel, "ScoreNow", {-10, 440}, {220, 60}, "", 46);
    Text(*panel, "Arrow", {130, 440}, {80, 60}, "→", 46, Theme::kMuted);
    Text(*panel, "NextCaption", {280, 500}, {220, 50}, "升星后", 30, Theme::kMuted);
    up->m_score_next = Text(*panel, "ScoreNext", {280, 440}, {220, 60}, "", 46, kGreen);
    Text(*panel, "StarCaption", {130, 350}, {600, 50}, "星阶加成", 32, Theme::kMuted);
    ProgressRow* now = Bar(*panel, "StarNow", {130, 295}, {560, 44}, "当前", Theme::kGold);
    up->m_StarLevelprogress_now = now;
    up->m_StarLevelText__next = now->amount;
    ProgressRow* next = Bar(*panel, "StarNext", {130, 235}, {560, 44}, "下一星", kGreen);
    up->m_StarLevelprogress_next = next;
    up->m_StarLevelText_now = next->amount;
    Text(*panel, "FireRateCaption", {-300, 120}, {200, 50}, "攻击速度", 32, Theme::kMuted);
    up->m_FireRateText = Text(*panel, "FireRate", {-140, 120}, {140, 50}, "", 38);
    Text(*panel, "RadiusCaption", {110, 120}, {200, 50}, "攻击范围", 32, Theme::kMuted);
    up->m_effectRadiusText = Text(*panel, "Radius", {270, 120}, {140, 50}, "", 38);
    // As on the cards, one row feeds both the fragment progress and its amount text. The price of
    // a promotion stands apart below, in the two labels beside the icons.
    ProgressRow* fragments = Bar(*panel, "Fragments", {0, 10}, {820, 56}, "碎片");
    up->mProgress = fragments;
    up->mTowerFragmentText = fragments->amount;
    Text(*panel, "CostCaption", {0, -90}, {800, 50}, "升星消耗", 32, Theme::kMuted);
    AddImage(*panel, "FragmentIcon", kCentre, {-300, -160}, {60, 60}, kWhite, "towerFragment");
    up->mBelowTowerFragmentText = Text(*panel, "NeedFragments", {-150, -160}, {200, 60}, "", 40,
                                       Theme::kText, engine::TextAnchor::MiddleLeft);
    AddImage(*panel, "MaterialIcon", kCentre, {80, -160}, {60, 60}, kWhite, "material");
    up->mUrbanMaterialsText = Text(*panel, "NeedMaterials", {235, -160}, {220, 60}, "", 40,
                                   Theme::kText, engine::TextAnchor::MiddleLeft);
    up->mIsLevel = Tag(*panel, "IsLevel", {0, -260}, {220, 56}, "可以升星", kGreen);
    // Both action buttons are kept in fields, because whether they apply depends on the tower
    // shown; the close button always applies and is not kept.
    up->mPromoteTowerScienceLevel_Btn =
        Button(b, *panel, "Promote", {-210, -430}, {360, 140}, "升星", 48,
               Call(up, &TowerUP::PromoteTowerScienceLevel), kGreen);
    up->mActivation_Btn = Button(b, *panel, "Activation", {210, -430}, {360, 140}, "使用", 48,
                                 Call(up, &TowerUP::Activation));
    Text(*panel, "ActivationTips", {210, -540}, {420, 50}, "同类型只能使用一种塔", 26,
         Theme::kMuted);
    // The notice hangs on the shade and not on the panel, so its own shade stretches over the full
    // screen instead of the panel's area. Being a child, it also disappears whenever this screen
    // is switched off.
    up->mTowerUPShow = BuildPromotionResult(b, *shade);
    shade->SetActive(false);
    return up;
}

TowerUP* BuildLevelUpgrade(HubBindings& b, Entity& parent) {
    Entity* panel = nullptr;
    Entity* shade = Overlay(parent, "CityUP", {960, 1000}, panel);
    // The level screen uses the same component as the tower screen but fills other fields: the
    // mCity labels are set here, while the score, star bonus, activation and promotion notice
    // fields are left alone. Code in TowerUP that serves both screens must not assume that either
    // group is filled.
    auto* up = shade->AddComponent<TowerUP>();
    up->m_name = Text(*panel, "Name", {0, 420}, {600, 80}, "", 56);
    Button(b, *panel, "Close", {380, 420}, {150, 80}, "关闭", 34, Call(up, &TowerUP::Close),
           Theme::kBad);
    up->m_Image = AddImage(*panel, "Picture", kCentre, {-290, 230}, {200, 200}, kWhite);
    Text(*panel, "LevelCaption", {-320, 90}, {120, 50}, "LV.", 36, Theme::kMuted);
    up->mLevel = Text(*panel, "Level", {-230, 90}, {120, 60}, "", 44, Theme::kGold,
                      engine::TextAnchor::MiddleLeft);
    up->mCityTopsText = Text(*panel, "Tops", {120, 300}, {500, 50}, "", 34, Theme::kMuted);
    up->mCityLextText = Text(*panel, "Now", {0, 220}, {160, 80}, "", 64);
    Text(*panel, "Arrow", {120, 220}, {80, 80}, "→", 56, Theme::kMuted);
    up->mCityNextLevelText = Text(*panel, "Next", {240, 220}, {160, 80}, "", 64, kGreen);
    up->mCitySHText = Text(*panel, "Tips", {120, 120}, {560, 60}, "", 30);
    ProgressRow* bar = Bar(*panel, "Progress", {0, -20}, {820, 56}, "进度");
    up->mProgress = bar;
    up->mTowerFragmentText = bar->amount;
    Text(*panel, "CostCaption", {0, -110}, {800, 50}, "升级消耗", 32, Theme::kMuted);
    // No sprite is given, unlike the material icon beside it: the piece to pay with depends on
    // what is being levelled, so the picture is kept in a field to be set later.
    up->m_PiecesImage = AddImage(*panel, "PiecesIcon", kCentre, {-290, -180}, {60, 60}, kWhite);
    up->mBelowTowerFragmentText = Text(*panel, "NeedPieces", {-150, -180}, {200, 60}, "", 40,
                                       Theme::kText, engine::TextAnchor::MiddleLeft);
    AddImage(*panel, "MaterialIcon", kCentre, {60, -180}, {60, 60}, kWhite, "material");
    up->mUrbanMaterialsText = Text(*panel, "NeedMaterials", {215, -180}, {200, 60}, "", 40,
                                   Theme::kText, engine::TextAnchor::MiddleLeft);
    up->mIsLevel = Tag(*panel, "IsLevel", {0, -260}, {220, 56}, "可以升级", kGreen);
    // Kept in the same field as the tower screen's promote button, though it calls LevelCity, so
    // code that works on that field serves both screens.
    up->mPromoteTowerScienceLevel_Btn = Button(b, *panel, "LevelUp", {0, -380}, {400, 140}, "升级",
                                               48, Call(up, &TowerUP::LevelCity), kGreen);
    shade->SetActive(false);
    return up;
}

// ------------------------------------------------------------------ badge screens

TowermiddleUI* BuildSlotDetail(HubBindings& b, Entity& parent) {
    Entity* panel = nullptr;
    // Builds the view of the badge in a slot. It only shows the badge; replacing and strengthening
    // start from its two buttons.
    Entity* shade = Overlay(parent, "TowermiddleUI", {900, 900}, panel);
    auto* detail = shade->AddComponent<TowermiddleUI>();
    Text(*panel, "Title", {0, 370}, {600, 80}, "徽章详情", 52);
    Button(b, *panel, "Close", {340, 370}, {150, 80}, "关闭", 34, Call(detail, &TowermiddleUI::Close),
           Theme::kBad);
    // The picture and texts start empty, so the component has to fill them before the screen is
    // shown.
    detail->m_Image = AddImage(*panel, "Picture", kCentre, {-270, 180}, {200, 200}, kWhite);
    detail->m_nameText = Text(*panel, "Name", {100, 240}, {520, 60}, "", 42, Theme::kText,
                              engine::TextAnchor::MiddleLeft);
    detail->m_LevelText = Text(*panel, "Level", {100, 170}, {520, 50}, "", 36, Theme::kGold,
                               engine::TextAnchor::MiddleLeft);
    detail->m_TypeText = Text(*panel, "Type", {100, 110}, {520, 50}, "", 32, Theme::kMuted,
                              engine::TextAnchor::MiddleLeft);
    detail->m_Tips1 = Text(*panel, "Tips1", {0, -10}, {800, 110}, "", 32, Theme::kText,
                           engine::TextAnchor::MiddleLeft);
    Text(*panel, "Tips2Caption", {0, -90}, {800, 44}, "副属性", 28, Theme::kMuted,
         engine::TextAnchor::MiddleLeft);
    detail->m_Tips2 = Text(*panel, "Tips2", {0, -150}, {800, 80}, "", 30, kGreen,
                           engine::TextAnchor::MiddleLeft);
    Button(b, *panel, "Replace", {-200, -330}, {320, 120}, "更换", 44,
           Call(detail, &TowermiddleUI::OnBtn_replace));
    Button(b, *panel, "Strengthen", {200, -330}, {320, 120}, "强化", 44,
           Call(detail, &TowermiddleUI::OnBtn_Strengthen), kGreen);
    shade->SetActive(false);
    return detail;
}

// Builds one entry of the unplaced badge list. It is called through the list's factory, long after
// the hub was built, so all it needs arrives as arguments.
Entity* MedalEntry(HubBindings& b, Entity& parent, int index, TowerBadgeUpUi* panel) {
    constexpr int kColumns = 5;
    constexpr float kCell = 170;
    // The centre of the entry's cell, measured from the list's top left corner. Integer division
    // gives the row: index 7 is column 2 of row 1, so x is 2 * 170 + 85 = 425 and y is -170 - 85 =
    // -255. Five cells of 170 fill the list's width of 850.
    const glm::vec2 at{(index % kColumns) * kCell + kCell / 2, -(index / kColumns) * kCell - kCell / 2};
    Image* bg = AddImage(parent, "Medal" + std::to_string(index), {0, 1}, {0, 0}, {150, 150}, kCard,
                         "panel");
    auto* rect = bg->rectTransform();
    // The position above is a cell's centre, so the pivot has to be the entry's centre too; with a
    // corner as pivot the entry would sit off by half its size.
    rect->pivot = kCentre;
    rect->position = at;
    auto* item = bg->entity().AddComponent<medal_UIItem>();
    Image* frame = AddImage(bg->entity(), "Selected", kCentre, {0, 0}, {160, 160},
                            Color::FromRGBA(0xf5c542ff), "panel");
    frame->raycastTarget = false;
    frame->entity().SetActive(false);
    item->isSelect = &frame->entity();
    // Covers the middle of the selection frame. The frame is 160 wide and this is 138, so a gold
    // rim of 11 remains on each side when the entry is selected.
    Image* inner = AddImage(bg->entity(), "Inner", kCentre, {0, 0}, {138, 138}, kCard, "panel");
    inner->raycastTarget = false;
    item->m_Image = AddImage(bg->entity(), "Picture", kCentre, {0, 12}, {100, 100}, kWhite);
    item->m_Image->raycastTarget = false;
    item->m_LevelText = Text(bg->entity(), "Level", {0, -52}, {150, 40}, "", 28);
    // The subscription stays in the hub's bindings even if the list drops the entry; Call then
    // finds no item and the tap does nothing.
    b.subs.push_back(
        bg->entity().AddComponent<engine::Button>()->onClick.Subscribe(Call(item, &medal_UIItem::OnBtn)));
    item->m_TowerBadgeUpUi = engine::Ref<TowerBadgeUpUi>(panel);
    return &bg->entity();
}

TowerBadgeUpUi* BuildBadgePanel(HubBindings& b, Entity& parent) {
    Entity* panel = nullptr;
    // Builds the one panel used both to change a slot's badge and to strengthen it. The title,
    // hint and bottom buttons are kept in fields so the component can switch between the two uses.
    Entity* shade = Overlay(parent, "TowerBadgeUpUi", {1000, 1640}, panel);
    auto* up = shade->AddComponent<TowerBadgeUpUi>();
    up->m_Tips = Text(*panel, "Title", {0, 750}, {600, 80}, "更换徽章", 52);
    Button(b, *panel, "Close", {390, 750}, {150, 80}, "关闭", 34, Call(up, &TowerBadgeUpUi::Close),
           Theme::kBad);
    // The badge in the slot.
    Panel(*panel, "DetailBg", {0, 520}, {920, 340}, kCard);
    up->m_Image = AddImage(*panel, "Picture", kCentre, {-340, 560}, {170, 170}, kWhite);
    up->m_nameText = Text(*panel, "Name", {60, 640}, {640, 56}, "", 40, Theme::kText,
                          engine::TextAnchor::MiddleLeft);
    up->m_LevelText = Text(*panel, "Level", {60, 585}, {640, 46}, "", 34, Theme::kGold,
                           engine::TextAnchor::MiddleLeft);
    up->m_TypeText = Text(*panel, "Type", {60, 535}, {640, 46}, "", 30, Theme::kMuted,
                          engine::TextAnchor::MiddleLeft);
    up->m_Tips1 = Text(*panel, "Tips1", {60, 470}, {640, 70}, "", 28, Theme::kText,
                       engine::TextAnchor::MiddleLeft);
    up->m_Tips2 = Text(*panel, "Tips2", {60, 405}, {640, 50}, "", 26, kGreen,
                       engine::TextAnchor::MiddleLeft);
    // The field takes the label's entity, since this notice is shown or hidden as a whole and its
    // text never changes. It lies over the badge details, so the two should not be visible
    // together.
    up->m_EmptySlot = &Text(*panel, "EmptySlot", {0, 520}, {860, 80}, "空槽位：在下方选一枚徽章装备",
                            36, Theme::kMuted)->entity();
    ProgressRow* exp = Bar(*panel, "Exp", {0, 300}, {880, 50}, "经验", Theme::kGold);
    up->m_progress = exp;
    up->m_progressText = exp->amount;
    // The filters.
    const struct {
        const char* caption;
        // The value passed to Screen; -1 stands for no filter.
        int type;
    } filters[] = {{"全部", -1}, {"攻击", 0}, {"技能", 1}, {"属性", 2}};
    for (int i = 0; i < 4; ++i) {
        // Copied into the action below, which runs long after the loop and its table are gone.
        const int type = filters[i].type;
        Ref<TowerBadgeUpUi> ref(up);
        // Buttons 200 wide every 220 leave gaps of 20, at x = -330, -110, 110 and 330.
        Button(b, *panel, std::string("Filter") + filters[i].caption, {-330 + i * 220.0f, 210},
               {200, 70}, filters[i].caption, 32, [ref, type] {
                   if (TowerBadgeUpUi* u = ref.get()) u->Screen(type);
               });
    }
    // The list of unplaced badges, five to a row, scrolled when it grows past its window.
    Image* view = AddImage(*panel, "ListView", kCentre, {0, -200}, {880, 720},
                           Color{0, 0, 0, 0.25f});
    // Cuts off entries that scroll out of the window, which would otherwise cover the filters and
    // buttons around it.
    view->entity().AddComponent<engine::RectClip>();
    auto* scroll = view->entity().AddComponent<engine::ScrollView>();
    scroll->horizontal = false;
    // Hangs from the top of the window, so it grows downwards as rows are added. It starts one row
    // high and exactly five cells wide.
    Entity* content = Rect(view->entity(), "List", {0.5f, 1}, {0, 0}, {850, 170});
    scroll->content = content->GetComponent<engine::UiRect>();
    auto* list = content->AddComponent<ItemList>();
    // The factory outlives this call, so it holds the bindings and the panel by Ref instead of
    // capturing the references and pointers passed in here.
    Ref<HubBindings> bindings(&b);
    Ref<TowerBadgeUpUi> panelRef(up);
    list->factory = [bindings, panelRef](Entity& parent, int index) -> Entity* {
        // If the hub's bindings are gone there is nowhere to keep the entry's subscription, so no
        // entry is made.
        HubBindings* hb = bindings.get();
        return hb ? MedalEntry(*hb, parent, index, panelRef.get()) : nullptr;
    };
    up->m_medal_UIItem = list;
    // These two repeat kColumns and kCell of MedalEntry and must change with them, or the panel's
    // idea of the list's size stops matching where entries are placed. Twelve badges, for example,
    // take 3 rows, or 510, within a window 720 high.
    up->listColumns = 5;
    up->listRowHeight = 170;
    // Centred on the list's window, so the message stands in the middle of the empty list.
    up->m_Empty = &Text(*panel, "Empty", {0, -200}, {800, 60}, "没有可用的徽章", 36,
                        Theme::kMuted)->entity();
    up->m_Hint = Text(*panel, "Hint", {0, -600}, {900, 50}, "", 30, kOrange);
    up->m_Unload_Btn = Button(b, *panel, "Unload", {-220, -710}, {340, 120}, "卸下", 44,
                              Call(up, &TowerBadgeUpUi::Unload), Theme::kBad);
    up->m_equipment = Button(b, *panel, "Equip", {220, -710}, {340, 120}, "装备", 44,
                             Call(up, &TowerBadgeUpUi::equipment), kGreen);
    // Overlaps the two buttons beside it: this one spans -200 to 200, while they span -390 to -50
    // and 50 to 390. It therefore has to be shown instead of them, never along with them.
    up->m_ok = Button(b, *panel, "Strengthen", {0, -710}, {400, 120}, "确认强化", 44,
                      Call(up, &TowerBadgeUpUi::AddLevel), kGreen);
    shade->SetActive(false);
    return up;
}

}  // namespace

// Builds the whole hub under the parent and returns it hidden. The main screen may be null; then
// only the returned pointer leads to the hub.
newTowerUI* BuildTowerHub(Entity& parent, MainUI* main) {
    Entity* root = Rect(parent, "newTowerUI", kCentre, {0, 0}, {0, 0});
    root->GetComponent<engine::UiRect>()->Stretch();
    root->AddComponent<Image>()->color = Color::FromRGBA(0x0b0f16fc);
    root->AddComponent<engine::UiGroup>();
    // Added before any button, since every builder below stores its subscriptions here. It sits on
    // the root, so they end together with the hub.
    auto* bindings = root->AddComponent<HubBindings>();
    HubBindings& b = *bindings;
    auto* hub = root->AddComponent<newTowerUI>();
    hub->pausesGame = true;

    // Header: title, materials, gems, close.
    Text(*root, "Title", {-400, 870}, {260, 90}, "防御塔", 60);
    CurrencyReadout* materials =
        CurrencyReadout::Create(*root, "UrbanMaterials", kCentre, {-90, 870}, {300, 80}, "material");
    hub->m_UrbanMaterialsText = materials->amount;
    CurrencyReadout* gems = CurrencyReadout::Create(*root, "Masonry", kCentre, {230, 870}, {260, 80}, "gem");
    hub->m_MasonryText = gems->amount;
    Button(b, *root, "Close", {460, 870}, {130, 80}, "关闭", 34, Call(hub, &newTowerUI::CloseUi),
           Theme::kBad);

    // The list: the city and job levels, then every tower of the library.
    Entity* list = Rect(*root, "ItemList", kCentre, {0, 450}, {1080, 700});
    // The hub gets the container only; the cards made below are not handed to it one by one.
    hub->m_ItemList = list;
    // The subject's spelling and case matter: LevelCard compares it with "post" to decide on the
    // full-level tag.
    LevelCard(b, *list, "City", {-260, 240}, "城市", "city", "声望");
    LevelCard(b, *list, "post", {260, 240}, "岗位", "post", "碎片");
    Text(*list, "TowersCaption", {0, 105}, {1000, 50}, "点击防御塔可升星，同类型可切换使用", 28,
         Theme::kMuted);
    // Without a library the tower row stays empty, and the rest of the hub is still built.
    if (const TowerDefense::Towers::TowerLibrary* library = GameTowerLibrary()) {
        const int n = library->Count();
        const float step = 212;
        for (int i = 0; i < n; ++i) {
            const TowerDefense::Towers::Tower* t = (*library)[i];
            // A missing entry leaves a gap, because positions follow the index in the library.
            if (!t) continue;
            // Centres the row: five towers land at -424, -212, 0, 212 and 424. With cards 200 wide
            // they reach 524 either side, inside the list's 540; a sixth would push the row to
            // 630.
            TowerCard(b, *list, *t, {(i - (n - 1) / 2.0f) * step, -100});
        }
    }

    // The badge slots: one row per tower type.
    Text(*root, "BadgeCaption", {0, 160}, {1000, 60}, "徽章槽（总星数达到10/20/30/40开启）", 34);
    for (int type = 0; type < 4; ++type) {
        // Rows are 200 high every 215, which leaves 15 between them: y is 30, -185, -400 and -615.
        const float y = 30 - type * 215.0f;
        Panel(*root, "BadgeRow" + std::to_string(type), {0, y}, {1040, 200}, kCard);
        Text(*root, "TypeName" + std::to_string(type), {-370, y + 35}, {300, 60}, TypeCaption(type),
             34);
        Label* total = Text(*root, "TotalStarLevel" + std::to_string(type), {-370, y - 35},
                            {300, 50}, "总星数：0", 30, Theme::kGold);
        // The hub has a separate field for each type's total, so another row would need a field
        // and a case of its own; the default takes type 3.
        switch (type) {
            case 0: hub->m_TotalStarLevel0Text = total; break;
            case 1: hub->m_TotalStarLevel1Text = total; break;
            case 2: hub->m_TotalStarLevel2Text = total; break;
            default: hub->m_TotalStarLevel3Text = total; break;
        }
        // The slots enter the hub's list row by row, so type 2 and index 1 is entry 2 * 4 + 1 = 9.
        // Slots 150 wide every 160 run from x = -90 to 390.
        for (int index = 0; index < 4; ++index)
            hub->m_TowerBadgeLevelItemUiList.emplace_back(
                Slot(b, *root, *hub, type, index, {-90 + index * 160.0f, y}));
    }

    // The overlays are created after the list and the slots so that they lie above them.
    hub->m_TowermiddleUI = BuildSlotDetail(b, *root);
    hub->m_TowerBadge = BuildBadgePanel(b, *root);
    hub->m_TowerUPScreen = BuildTowerUpgrade(b, *root);
    hub->m_CityUPScreen = BuildLevelUpgrade(b, *root);
    // The build flow of the scene being built is not the singleton yet (its creation step runs
    // once the scene is done): the screens are handed over at the first frame.
    auto* handOver = parent.AddComponent<UpgradeScreensHandOver>();
    // The component sits on the parent, not on the root that is switched off below, so the
    // handover does not wait for the hub to be opened.
    handOver->towerUP = hub->m_TowerUPScreen;
    handOver->CityUP = hub->m_CityUPScreen;
    root->SetActive(false);
    // The main screen receives the root entity, while the caller gets the component on it.
    if (main) main->m_newTowerUI = root;
    return hub;
}

}  // namespace content
