#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "ui/common/Widgets.h"
#include "ui/level/SettingsPanel.h"

namespace TowerDefense::UI {

// The shop: a free-gems box and a free reward box (each gated by a video, five a day, five
// minutes apart), a paid reward box, the supply box (free every three days, else gems) and
// materials bought with gems. The rules and prices are the profile's; the shop shows them and
// calls the profile. Open, it holds a pause token of its own, so a video shown from it and
// closed again leaves the game paused until the shop closes too.
class ShopUI : public Modal {
public:
    // --- authored ---
    engine::Ref<engine::Label> m_MasonryText, m_UrbanMaterialsText;
    engine::Ref<engine::Label> m_masonryboxNumText, m_masonryboxTimeText;
    engine::Ref<engine::Button> m_masonryboxBtn;
    engine::Ref<engine::Label> m_BTBOXNumText, m_BDboxTimeText;
    engine::Ref<engine::Button> m_BTBOXBtn;
    engine::Ref<engine::Button> m_FYBoxBtn;
    engine::Ref<engine::Button> m_supBoxBtn;
    engine::Ref<engine::Label> m_supBoxTimeText;
    engine::Ref<engine::Entity> m_supBoxPaidCaption, m_supBoxFreeCaption;
    // The materials offers as "amount-price"; for offer i its button m_OfferBtns[i] and the
    // entry m_OfferItems[i] that shows it (hidden when the offer does not read).
    std::vector<std::string> m_Offers;
    std::vector<engine::Ref<engine::Button>> m_OfferBtns;
    std::vector<engine::Ref<engine::Entity>> m_OfferItems;
    engine::Ref<engine::Label> m_Notice;     // a short line when a video is not ready
    engine::Ref<engine::Entity> m_NoticeBox;  // shown while the line is
    static constexpr float kNoticeSeconds = 2.5f;
    // The reward tables the box buttons draw from.
    int BDBoxId = 10, FYBoxId = 11, SupBoxId = 12;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnLateTick() override;

    // Buttons.
    void masonryBox();
    void BDBox(int id);
    void FYBox(int id);
    void SupBox(int id);
    void ShopingUrbanMaterials(const std::string& sz);
    void Close();

    // Profile events.
    void UpdatamasonryBox();
    void UpdataShopingUrbanMaterials();

    void UpdatamasonryBoxText();
    void UpdateMasonryText();
    void UpdateFYBoxBtn();
    void UpdateUrbanMaterialsText();
    void UpdataTime();

    // "h:m:s" and "m:s" without leading zeros; a negative time reads as zero.
    static std::string GetTime(float SpendTime);
    static std::string GetTime1(float SpendTime);

    // An offer "amount-price", both whole non-negative numbers with nothing around them;
    // false for any other text.
    static bool ParseOffer(const std::string& sz, int& amount, int& price);
    // Checks the authored offers (again only when they changed): a bad one is logged and its
    // button hidden.
    void CheckOffers();

private:
    // A gated box whose video could not be shown says so for a moment (real time: the shop
    // holds the game paused).
    void Gated(const std::string& grant);
    void SetNotice(const std::string& text);
    std::vector<engine::Subscription> m_Subs;
    float m_NoticeLeft = 0;
    std::vector<std::string> m_CheckedOffers;
    bool m_OffersChecked = false;
};

// The small menu the main screen's settings button opens: it leads to the settings panel.
class SetMenuUi : public engine::Component {
public:
    engine::Ref<setUi> m_setUi;  // the settings panel (found when not authored)
    void OnBtn_OpenSetUi();
    void Close();
};

}  // namespace TowerDefense::UI
