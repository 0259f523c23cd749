/*
 * Builds four dialogs (settings menu, shop, reward popup, tower announcement) on one shared canvas
 * and returns pointers to their components. Each builder makes a full-screen shade with a panel,
 * puts the dialog's component on the shade, and then connects labels and buttons to that
 * component's fields and methods. Button subscriptions are kept in a bindings component on the
 * canvas root, which therefore has to exist first. Each dialog ends up inactive, to be shown
 * later. Creation order is drawing order, and the reward list gets its link to the announcement
 * last, when both exist.
 */
#include "content/MetaScreens.h"
#include "content/ScreenKit.h"

#include <functional>
#include <string>
#include <vector>

#include "content/Presentation.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "ui/common/Widgets.h"
#include "ui/meta/RewardUI.h"
#include "ui/meta/RewardViews.h"
#include "ui/meta/ShopUI.h"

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

namespace {

using MetaBindings = kit::Bindings;
using kit::Call;
using kit::Text;

constexpr glm::vec2 kCentre{0.5f, 0.5f};
constexpr glm::vec2 kTop{0.5f, 1.0f};
const Color kWhite{1, 1, 1, 1};
const Color kVideo = Color::FromRGBA(0x3fb56aff);
const Color kGems = Color::FromRGBA(0x2f80edff);
const Color kCard = Color::FromRGBA(0x243047ff);

// Stores the subscription in the bindings component, so the click handler is held as long as the
// canvas root rather than only during the build.
engine::Button* Button(MetaBindings& b, Entity& parent, const std::string& name, glm::vec2 anchor,
                       glm::vec2 at, glm::vec2 size, const std::string& caption, float fontSize,
                       std::function<void()> action, Color color = Theme::kAccent) {
    engine::Button* button = MakeButton(parent, name, anchor, at, size, caption, fontSize, color);
    b.subs.push_back(button->onClick.Subscribe(std::move(action)));
    return button;
}

// A full-screen shade that swallows taps, with a centred panel.
Entity* Dialog(Entity& root, const std::string& name, glm::vec2 size, Entity*& panel) {
    // Yields two entities: the returned shade, which carries the dialog's component and is
    // switched on and off as a whole, and through the reference parameter the panel, which takes
    // the contents.
    Entity* shade = Rect(root, name, kCentre, {0, 0}, {0, 0});
    shade->GetComponent<engine::UiRect>()->Stretch();
    shade->AddComponent<Image>()->color = Color{0, 0, 0, 0.7f};
    panel = &AddImage(*shade, "Panel", kCentre, {0, 0}, size, kWhite, "dialogPanel")->entity();
    return shade;
}

// ------------------------------------------------------------------ shop

// One box of the shop: picture, name, what it gives, and its button.
struct BoxCard {
    // What a caller needs for hooking a box up to the shop: the card to add further lines to, the
    // button, and the button's caption for boxes whose caption changes.
    Entity* card;
    engine::Button* button;
    Label* buttonLabel;
};

BoxCard MakeBoxCard(MetaBindings& b, Entity& parent, const std::string& name, glm::vec2 at,
                    const std::string& sprite, const std::string& title, const std::string& body,
                    const std::string& caption, Color buttonColor, std::function<void()> action) {
    // Measured down from the top of the 470-high card, the picture takes 92 to 232, the body 290
    // to 334 and the button 345 to 445. The gap between picture and body holds the 40-high
    // "remaining today" line that two of the boxes add at 242.
    const glm::vec2 size{440, 470};
    Entity* card = &AddImage(parent, name, kCentre, at, size, kCard, "panel")->entity();
    Text(*card, "Title", kTop, {0, -20}, {420, 60}, title, 42, Theme::kGold);
    AddImage(*card, "Picture", kTop, {0, -92}, {140, 140}, kWhite, sprite);
    Text(*card, "Body", kTop, {0, -290}, {420, 44}, body, 30, Theme::kMuted);
    engine::Button* button =
        Button(b, *card, "Open", {0.5f, 0}, {0, 25}, {360, 100}, caption, 36, std::move(action),
               buttonColor);
    return BoxCard{card, button, ButtonLabel(*button)};
}

ShopUI* BuildShop(MetaBindings& b, Entity& root) {
    Entity* panel = nullptr;
    Entity* shade = Dialog(root, "ShopUI", {1000, 1640}, panel);
    shade->AddComponent<engine::UiGroup>();
    // Created before the contents, because the button actions bind to this pointer and some of
    // them read box ids from it.
    auto* shop = shade->AddComponent<ShopUI>();
    Text(*panel, "Title", kTop, {0, -30}, {600, 90}, "商店", 68, Theme::kGold);
    Button(b, *panel, "Close", {1, 1}, {-30, -30}, {100, 100}, "×", 60, Call(shop, &ShopUI::Close),
           Color::FromRGBA(0x3b4a63ff));

    CurrencyReadout* gems =
        CurrencyReadout::Create(*panel, "Masonry", kTop, {-230, -150}, {400, 80}, "gem");
    // The shop keeps just the amount label of the readout and needs no knowledge of its icon or
    // frame.
    shop->m_MasonryText = gems->amount;
    CurrencyReadout* materials = CurrencyReadout::Create(*panel, "UrbanMaterials", kTop,
                                                         {230, -150}, {400, 80},
                                                         Pictures::Materials());
    shop->m_UrbanMaterialsText = materials->amount;

    // A grid of two by two. Cards 440 wide at x ±235 leave a 30 gap and span 910 of the 920; cards
    // 470 high at y ±245 leave a 20 gap and fill the 960 exactly.
    Entity* boxes = Rect(*panel, "Boxes", kTop, {0, -250}, {920, 960});
    BoxCard gemBox = MakeBoxCard(b, *boxes, "MasonryBox", {-235, 245}, "masonryBox",
                                 "钻石宝箱", "看视频领取50钻石", "免费", kVideo,
                                 Call(shop, &ShopUI::masonryBox));
    shop->m_masonryboxBtn = gemBox.button;
    // The button's own caption doubles as the time text, so the "free" wording set above is only
    // its initial content.
    shop->m_masonryboxTimeText = gemBox.buttonLabel;
    Text(*gemBox.card, "NumCaption", kTop, {-40, -242}, {260, 40}, "今日剩余", 28,
         Theme::kMuted);
    shop->m_masonryboxNumText =
        Text(*gemBox.card, "Num", kTop, {90, -242}, {80, 40}, "0", 30, Theme::kText);

    // Unlike masonryBox, this action takes a box id, supplied from the shop's own field; the two
    // boxes after it are wired the same way.
    BoxCard freeBox = MakeBoxCard(b, *boxes, "BDBox", {235, 245}, "BDBox", "免费宝箱",
                                  "看视频开宝箱", "免费", kVideo,
                                  Call(shop, &ShopUI::BDBox, shop->BDBoxId));
    shop->m_BTBOXBtn = freeBox.button;
    shop->m_BDboxTimeText = freeBox.buttonLabel;
    Text(*freeBox.card, "NumCaption", kTop, {-40, -242}, {260, 40}, "今日剩余", 28,
         Theme::kMuted);
    shop->m_BTBOXNumText =
        Text(*freeBox.card, "Num", kTop, {90, -242}, {80, 40}, "0", 30, Theme::kText);

    BoxCard paidBox = MakeBoxCard(b, *boxes, "FYBox", {-235, -245}, "FYBox", "高级宝箱",
                                  "更多碎片和徽章", "200钻石", kGems,
                                  Call(shop, &ShopUI::FYBox, shop->FYBoxId));
    // The price is a fixed caption on this box, so the shop receives the button but no label.
    shop->m_FYBoxBtn = paidBox.button;

    // The caption is left empty because the two groups built below are drawn in its place.
    BoxCard supply = MakeBoxCard(b, *boxes, "SupBox", {235, -245}, "supBox", "补给箱",
                                 "每三天免费一次", "", kGems,
                                 Call(shop, &ShopUI::SupBox, shop->SupBoxId));
    shop->m_supBoxBtn = supply.button;
    // The two captions over the button: the price and the wait, or free.
    Entity& button = supply.button->entity();
    // This group and FreeCaption cover the same 360 by 100 area and both start active. The shop
    // holds the two entities so that it can show one at a time; with both on, their texts would
    // overlap.
    Entity* paid = Rect(button, "PaidCaption", kCentre, {0, 0}, {360, 100});
    Text(*paid, "Price", kCentre, {0, 18}, {360, 50}, "500钻石", 36);
    shop->m_supBoxTimeText =
        Text(*paid, "Wait", kCentre, {0, -24}, {360, 40}, "0:0:0", 26, Theme::kMuted);
    shop->m_supBoxPaidCaption = paid;
    Entity* free = Rect(button, "FreeCaption", kCentre, {0, 0}, {360, 100});
    Text(*free, "Free", kCentre, {0, 0}, {360, 100}, "免费领取", 38);
    shop->m_supBoxFreeCaption = free;

    Text(*panel, "OffersTitle", kTop, {0, -1225}, {800, 60}, "用钻石购买城建物资", 40,
         Theme::kGold);
    Entity* offers = Rect(*panel, "Offers", kTop, {0, -1300}, {920, 300});
    // Cards are 290 wide and step by 305, leaving 15 between them. Three of them sit at -305, 0
    // and 305 and span 900 of the 920; a fourth would run past the row.
    float x = -305;
    for (const char* offer : kMaterialOffers) {
        const std::string text = offer;
        // Text, button and card are appended once per offer, whether or not the text parses, so
        // one index refers to the same offer in all three lists.
        shop->m_Offers.push_back(text);
        int amount = 0, price = 0;
        ShopUI::ParseOffer(text, amount, price);  // a bad offer's entry hides when the shop opens
        Entity* card =
            &AddImage(*offers, "Offer" + text, kCentre, {x, 0}, {290, 300}, kCard, "panel")
                 ->entity();
        AddImage(*card, "Picture", kTop, {0, -25}, {100, 100}, kWhite, Pictures::Materials());
        Text(*card, "Amount", kTop, {0, -140}, {280, 50}, "×" + std::to_string(amount), 38);
        // The action receives the offer's text, not the parsed numbers, which serve only the
        // labels here.
        engine::Button* buy = Button(b, *card, "Buy", {0.5f, 0}, {0, 20}, {250, 90},
                                     std::to_string(price) + "钻石", 34,
                                     Call(shop, &ShopUI::ShopingUrbanMaterials, text), kGems);
        shop->m_OfferBtns.emplace_back(buy);
        shop->m_OfferItems.emplace_back(card);
        x += 305;
    }
    // Over everything else of the shop: the line when a video is not ready.
    Image* notice = AddImage(*panel, "Notice", kCentre, {0, 0}, {820, 110}, kWhite, "dialogPanel");
    // The notice lies across the middle of the panel, so it lets taps through to the boxes beneath
    // it.
    notice->raycastTarget = false;
    shop->m_NoticeBox = &notice->entity();
    shop->m_Notice = Text(notice->entity(), "Text", kCentre, {0, 0}, {800, 100}, "", 38,
                          Theme::kGold);
    notice->entity().SetActive(false);
    // Switched off last, once the component has all its widgets.
    shade->SetActive(false);
    return shop;
}

// ------------------------------------------------------------------ reward popup

Entity* MakeRewardLine(Entity& parent, int index) {
    // Serves as the factory of the reward list. The offset is zero because the list's layout group
    // places the rows, and the index only goes into the entity's name.
    Entity* row = &AddImage(parent, "Line" + std::to_string(index), kTop, {0, 0}, {820, 130}, kCard,
                            "panel")
                       ->entity();
    auto* line = row->AddComponent<piecesTowerUi>();
    line->m_Image = AddImage(*row, "Picture", {0, 0.5f}, {20, 0}, {100, 100}, kWhite, Pictures::kTower);
    Label* name = Text(*row, "Name", {0, 0.5f}, {140, 28}, {340, 50}, "", 36);
    name->alignment = engine::TextAnchor::MiddleLeft;
    line->m_piecesName = name;
    Label* num = Text(*row, "Num", {1, 0.5f}, {-24, 28}, {200, 50}, "", 38, Theme::kGold);
    num->alignment = engine::TextAnchor::MiddleRight;
    line->m_num = num;
    // Level, bar and upgrade mark share this parent so they can be hidden together for a reward
    // without progress. Across its 640 width they take 0 to 90, 100 to 500 and 520 to 640.
    Entity* bg = Rect(*row, "ProgressBg", {0, 0.5f}, {140, -30}, {640, 48});
    line->mProgressBg = bg;
    Label* level = Text(*bg, "Level", {0, 0.5f}, {0, 0}, {90, 40}, "", 30);
    level->alignment = engine::TextAnchor::MiddleLeft;
    line->mLevel = level;
    line->mProgress = ProgressRow::Create(*bg, "Progress", {0, 0.5f}, {100, 0}, {400, 44}, "");
    Entity* up = &AddImage(*bg, "IsLevel", {1, 0.5f}, {0, 0}, {120, 40}, Theme::kGood, "button")
                      ->entity();
    Text(*up, "Text", kCentre, {0, 0}, {120, 40}, "可升级", 26);
    line->mIsLevel = up;
    return row;
}

RewardUI* BuildRewardPopup(MetaBindings& b, Entity& root) {
    Entity* panel = nullptr;
    Entity* shade = Dialog(root, "RewardUI", {900, 1240}, panel);
    auto* popup = shade->AddComponent<RewardUI>();
    // The popup gets the panel's rect as well as its contents, while the component itself sits on
    // the shade.
    popup->m_Panel = panel->GetComponent<engine::UiRect>();
    popup->m_Title = Text(*panel, "Title", kTop, {0, -30}, {800, 90}, "关卡奖励", 62, Theme::kGold);

    // One reward per tap: the whole panel below the title is the button.
    Entity* single = Rect(*panel, "SingleReward", kCentre, {0, 0}, {0, 0});
    // The 130 kept free at the top clears the title, which starts at 30 and is 90 high, so it ends
    // at 120.
    single->GetComponent<engine::UiRect>()->Stretch(0, 0, 0, 130);
    // Fully transparent: it draws nothing but gives the button an area that taps can hit.
    single->AddComponent<Image>()->color = Color{0, 0, 0, 0};
    auto* one = single->AddComponent<singleRewardUi>();
    b.subs.push_back(
        single->AddComponent<engine::Button>()->onClick.Subscribe(Call(one, &singleRewardUi::OnBtn)));
    Entity* card = Rect(*single, "Card", kCentre, {0, 160}, {420, 420});
    one->m_Card = card->GetComponent<engine::UiRect>();
    Image* closed = AddImage(*card, "Closed", kCentre, {0, 0}, {300, 300}, kWhite, "rewardBox");
    // The pictures on the card ignore raycasts, so a tap on them reaches the full-size button
    // behind.
    closed->raycastTarget = false;
    one->m_Closed = &closed->entity();
    // Created between the closed box and the reward picture, so the glow draws behind the picture.
    // Box and picture share the same place and size, and the component holds both to swap one for
    // the other.
    Image* glow = AddImage(*card, "Bg", kCentre, {0, 0}, {420, 420}, Color::FromRGBA(0xffd54f40),
                           "panel");
    glow->raycastTarget = false;
    one->m_bg = &glow->entity();
    Image* picture = AddImage(*card, "Picture", kCentre, {0, 0}, {300, 300}, kWhite, Pictures::kTower);
    picture->raycastTarget = false;
    one->m_Image = picture;
    one->m_name = Text(*single, "Name", kCentre, {0, -110}, {800, 70}, "", 52);
    one->m_num = Text(*single, "Num", kCentre, {0, -185}, {800, 70}, "", 50, Theme::kGold);
    // Same grouping as in a list row, at a larger size: within 700 the level takes 0 to 130, the
    // bar 130 to 530 and the mark 550 to 700.
    Entity* progress = Rect(*single, "ProgressBg", kCentre, {0, -280}, {700, 70});
    one->mProgress_bg = progress;
    Label* level = Text(*progress, "Level", {0, 0.5f}, {0, 0}, {130, 70}, "", 40);
    level->alignment = engine::TextAnchor::MiddleLeft;
    one->mLevel = level;
    one->mProgress = ProgressRow::Create(*progress, "Progress", {0, 0.5f}, {130, 0}, {400, 64}, "");
    Entity* up = &AddImage(*progress, "IsLevel", {1, 0.5f}, {0, 0}, {150, 60}, Theme::kGood,
                           "button")->entity();
    Text(*up, "Text", kCentre, {0, 0}, {150, 60}, "可升级", 32);
    one->mIsLevel = up;
    one->m_Hint = Text(*single, "Hint", {0.5f, 0}, {0, 60}, {800, 60}, "点击开启", 40,
                       Theme::kMuted);
    popup->m_singleReward = one;

    // The full list, then one more roll for a video, and the button that takes them.
    Entity* all = Rect(*panel, "AllReward", kCentre, {0, 0}, {0, 0});
    // Covers the same area as the single reward, so the two views must not be active together;
    // this one is switched off below.
    all->GetComponent<engine::UiRect>()->Stretch(0, 0, 0, 130);
    auto* list = all->AddComponent<allRewardUi>();
    // The area is 1110 high (1240 less 130). The viewport takes 10 to 890 from its top and the
    // buttons start at 950, so scrolled rows stay clear of them.
    Entity* viewport = Rect(*all, "Viewport", kTop, {0, -10}, {840, 880});
    viewport->AddComponent<engine::RectClip>();
    viewport->AddComponent<Image>()->color = Color{0, 0, 0, 0};
    // The height of 10 is a starting value, since fitContent sizes the column to its rows. Six
    // rows need 6 × 130 + 5 × 12 = 840 and fit the 880 viewport; a seventh makes 982 and has to
    // scroll.
    Entity* content = Rect(*viewport, "Content", kTop, {0, 0}, {840, 10});
    auto* column = content->AddComponent<engine::LayoutGroup>();
    column->axis = engine::LayoutGroup::Axis::Vertical;
    column->spacing = 12;
    column->fitContent = true;
    auto* scroll = viewport->AddComponent<engine::ScrollView>();
    scroll->content = content->GetComponent<engine::UiRect>();
    scroll->horizontal = false;
    auto* lines = content->AddComponent<ItemList>();
    // Rows are not built here; the item list calls this when it needs one.
    lines->factory = [](Entity& parent, int i) { return MakeRewardLine(parent, i); };
    list->mpiecesTowerUiList = lines;
    list->m_SubBtn = &Button(b, *all, "More", {0.5f, 0}, {-210, 40}, {380, 120}, "看视频再抽一次",
                             36, Call(list, &allRewardUi::OnBtnSub), kVideo)
                          ->entity();
    // Has exactly the place and size of the "More" button, so the note can stand where the button
    // was once that is hidden.
    list->m_RollNote = Text(*all, "RollNote", {0.5f, 0}, {-210, 40}, {380, 120}, "", 34,
                            Theme::kGold);
    // Taking the rewards goes to the popup as a whole, while another roll is handled by the list.
    Button(b, *all, "Take", {0.5f, 0}, {210, 40}, {340, 120}, "收下", 46,
           Call(popup, &RewardUI::OnBtn));
    all->SetActive(false);
    popup->allReward = list;

    // Registered explicitly during the build, so the popup is known to its class even though its
    // shade is switched off right after.
    RewardUI::Register(popup);
    shade->SetActive(false);
    return popup;
}

unlockedUI* BuildUnlocked(MetaBindings& b, Entity& root) {
    Entity* panel = nullptr;
    Entity* shade = Dialog(root, "unlockedUI", {820, 900}, panel);
    auto* announce = shade->AddComponent<unlockedUI>();
    Text(*panel, "Title", kTop, {0, -40}, {760, 90}, "解锁新防御塔", 62, Theme::kGold);
    announce->m_Image = AddImage(*panel, "Portrait", kCentre, {0, 90}, {320, 320}, kWhite,
                                 Pictures::kTower);
    // One line per tower type (only the unlocked tower's type shows).
    for (int t = 0; t < 4; ++t) {
        // The four items share one position, so at most one may be active at a time. They are
        // appended in order, which makes the list index the tower type.
        Entity* item = Rect(*panel, "Type" + std::to_string(t), kCentre, {0, -150}, {760, 140});
        Text(*item, "Kind", kTop, {0, 0}, {760, 50}, "加入了你的防线", 34, Theme::kMuted);
        // The line component is given no pointer to this label, unlike the reward rows, so check
        // unlockedUIItem before changing the names or the nesting of tower, name and Text.
        Entity* tower = Rect(*item, "tower", kCentre, {0, -25}, {760, 80});
        Entity* name = Rect(*tower, "name", kCentre, {0, 0}, {760, 80});
        Text(*name, "Text", kCentre, {0, 0}, {760, 80}, "", 56);
        auto* line = item->AddComponent<unlockedUIItem>();
        announce->unlockedUIItemList.emplace_back(line);
        item->SetActive(false);
    }
    Button(b, *panel, "Ok", {0.5f, 0}, {0, 50}, {360, 120}, "太棒了", 46,
           Call(announce, &unlockedUI::OnBtn));
    shade->SetActive(false);
    return announce;
}

SetMenuUi* BuildSetMenu(MetaBindings& b, Entity& root) {
    Entity* panel = nullptr;
    Entity* shade = Dialog(root, "SetMenuUi", {640, 560}, panel);
    auto* menu = shade->AddComponent<SetMenuUi>();
    Text(*panel, "Title", kTop, {0, -40}, {600, 90}, "菜单", 60, Theme::kGold);
    // The two buttons are 120 high and 170 apart, which leaves 50 between them.
    Button(b, *panel, "OpenSetUi", kCentre, {0, 20}, {460, 120}, "游戏设置", 46,
           Call(menu, &SetMenuUi::OnBtn_OpenSetUi));
    Button(b, *panel, "Back", kCentre, {0, -150}, {460, 120}, "返回", 46,
           Call(menu, &SetMenuUi::Close), Color::FromRGBA(0x3b4a63ff));
    shade->SetActive(false);
    return menu;
}

}  // namespace

MetaScreens BuildMetaScreens() {
    Entity* root = engine::UiBuild::Canvas("MetaDialogs", 150);
    auto* bindings = root->AddComponent<MetaBindings>();
    MetaScreens screens;
    // Nothing built later is drawn over by the settings menu or the shop, as these two come first.
    screens.setMenu = BuildSetMenu(*bindings, *root);
    screens.shop = BuildShop(*bindings, *root);
    // Later siblings draw over earlier ones: a box opened in the shop shows its rewards over
    // it, and the announcement a reward list opens comes over the list.
    screens.reward = BuildRewardPopup(*bindings, *root);
    screens.unlocked = BuildUnlocked(*bindings, *root);
    // The link cannot be set inside BuildRewardPopup, because the announcement is created after
    // it. The check covers an empty reference to the list.
    if (allRewardUi* list = screens.reward->allReward.get())
        list->m_unlockedUI = screens.unlocked;
    return screens;
}

}  // namespace content
