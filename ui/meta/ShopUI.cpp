/*
 * Draws the shop from the profile's counters and passes its buttons on to the profile, keeping no
 * balances or prices of its own beyond the authored offer texts. Activation checks the offers,
 * subscribes to two profile events and fills the labels; after that the events refresh numbers and
 * buttons, while the late tick redraws the count-downs and times out the notice. A video-gated box
 * goes through Gated, the other purchases straight to the profile. The small settings menu at the
 * end finds the settings panel, opens it and hides itself.
 */
#include "ui/meta/ShopUI.h"

#include <cmath>
#include <optional>

#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "progression/SavedValues.h"
#include "ui/common/Format.h"
#include "ui/level/GameUI.h"
#include "ui/meta/Example.h"

namespace TowerDefense::UI {

namespace {

constexpr const char* kFree = "免费";
constexpr const char* kNoneLeft = "今日已领完";

// The count-downs come through here on every late tick, so the text is assigned only when it
// differs. A missing label is skipped.
void SetText(const engine::Ref<engine::Label>& label, const std::string& text) {
    if (engine::Label* l = label.get(); l && l->text != text) l->text = text;
}

void EnableButton(const engine::Ref<engine::Button>& button, bool enabled) {
    if (engine::Button* b = button.get()) b->interactable = enabled;
}

// Drops the fraction, so 59.9 gives 59. NaN, infinity, zero and negatives give 0, and the finite
// test must come before the cast because converting NaN or infinity to an integer is undefined.
int64_t WholeSeconds(float t) {
    if (!std::isfinite(t) || t <= 0) return 0;
    return static_cast<int64_t>(t);
}

}  // namespace

// ------------------------------------------------------------------ opening and closing

void ShopUI::OnActivate() {
    // The base runs first, so the modal is set up before the shop touches the level or its own
    // labels.
    Modal::OnActivate();
    m_NoticeLeft = 0;
    SetNotice("");
    // A tower carried when the shop opens goes back to its slot, as with any other button.
    if (GameUI* ui = GameUI::instance.get(); ui && ui->isPlacementState())
        ui->CancelGhostPlacement(false);
    CheckOffers();
    // Emptied before subscribing, so that a repeated activation leaves one subscription per event
    // and not two.
    m_Subs.clear();
    if (GameManager* gm = GameManager::instance.get()) {
        m_Subs.push_back(gm->UpdatamasonryBox.Subscribe(this, &ShopUI::UpdatamasonryBox));
        m_Subs.push_back(
            gm->UpdataShopingUrbanMaterials.Subscribe(this, &ShopUI::UpdataShopingUrbanMaterials));
    }
    // The events tell of later changes only, so everything is drawn once here from the current
    // profile.
    UpdatamasonryBoxText();
    UpdateMasonryText();
    UpdateFYBoxBtn();
    UpdateUrbanMaterialsText();
    UpdataTime();
}

void ShopUI::OnDeactivate() {
    m_Subs.clear();
    Modal::OnDeactivate();
}

void ShopUI::OnLateTick() {
    UpdataTime();
    if (m_NoticeLeft > 0) {
        // Unscaled time keeps running while the game is paused. A notice set to 2.5 seconds is
        // cleared on the first tick that brings the rest to zero or below.
        m_NoticeLeft -= engine::Time::unscaledDeltaTime();
        if (m_NoticeLeft <= 0) SetNotice("");
    }
}

// The grant text names what the video pays for. When GatedReward accepts it nothing more happens
// here; when it returns false the shop shows its own line.
void ShopUI::Gated(const std::string& grant) {
    if (Example::GatedReward(grant)) return;
    // Said here, in the shop's own place, instead of the general notice.
    if (Example* ads = Example::instance.get()) ads->HideNotice();
    SetNotice(Example::kNoVideoYet);
    // Set in full on each refusal, so pressing again while the line is up restarts the 2.5
    // seconds.
    m_NoticeLeft = kNoticeSeconds;
}

void ShopUI::SetNotice(const std::string& text) {
    SetText(m_Notice, text);
    // The box follows the text: an empty line hides it, which is how both activation and the
    // time-out clear the notice.
    if (engine::Entity* box = m_NoticeBox.get()) box->SetActive(!text.empty());
}

void ShopUI::Close() {
    CloseModal();
}

// ------------------------------------------------------------------ buttons

void ShopUI::masonryBox() {
    GameManager* gm = GameManager::instance.get();
    // The profile's rule is asked again at the press, since the button's state dates from the last
    // refresh.
    if (!gm || !gm->IsmasonryBox()) return;
    Gated("masonryBox");
}

void ShopUI::BDBox(int id) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->IsDBBox()) return;
    // The table id travels inside the grant name, so id 10 gives "BDBox:10".
    Gated("BDBox:" + std::to_string(id));
}

void ShopUI::FYBox(int id) {
    if (GameManager* gm = GameManager::instance.get()) gm->FYBox(id);
}

void ShopUI::SupBox(int id) {
    if (GameManager* gm = GameManager::instance.get()) gm->supBox(id);
}

bool ShopUI::ParseOffer(const std::string& sz, int& amount, int& price) {
    // Exactly one dash is accepted. "100-50" gives amount 100 and price 50, while "100", "5--1"
    // and "-5-10" are refused.
    const size_t dash = sz.find('-');
    if (dash == std::string::npos || sz.find('-', dash + 1) != std::string::npos) return false;
    // Parsed into locals first, so the caller's amount and price stay untouched when either half
    // fails.
    int a = 0, p = 0;
    if (!Game::TryParseWholeInt(std::string_view(sz).substr(0, dash), a) ||
        !Game::TryParseWholeInt(std::string_view(sz).substr(dash + 1), p) || a < 0 || p < 0)
        return false;
    amount = a;
    price = p;
    return true;
}

void ShopUI::ShopingUrbanMaterials(const std::string& sz) {
    int amount = 0, price = 0;
    if (!ParseOffer(sz, amount, price)) {
        engine::Log::Warning("[SHOP] The offer \"" + sz + "\" is not amount-price; skipped");
        return;
    }
    if (GameManager* gm = GameManager::instance.get()) gm->ShopingUrbanMaterials(amount, price);
}

void ShopUI::CheckOffers() {
    // Compares with a copy of the offers from the last check, so reopening the shop does not log
    // the same bad offer again. The flag makes the first check run even when the list is empty.
    if (m_OffersChecked && m_CheckedOffers == m_Offers) return;
    m_OffersChecked = true;
    m_CheckedOffers = m_Offers;
    for (size_t i = 0; i < m_Offers.size(); ++i) {
        int amount = 0, price = 0;
        const bool ok = ParseOffer(m_Offers[i], amount, price);
        // The item list may be shorter than the offers; an offer without an entry is still checked
        // and logged.
        if (i < m_OfferItems.size())
            if (engine::Entity* item = m_OfferItems[i].get()) item->SetActive(ok);
        if (ok) continue;
        engine::Log::Warning("[SHOP] The offer \"" + m_Offers[i] +
                             "\" is not amount-price; skipped");
    }
}

// ------------------------------------------------------------------ refresh

void ShopUI::UpdatamasonryBox() {
    UpdatamasonryBoxText();
    UpdateMasonryText();
    UpdateFYBoxBtn();
}

// Buying materials spends gems as well, so the gem total and the offer buttons that depend on it
// are redrawn too.
void ShopUI::UpdataShopingUrbanMaterials() {
    UpdateUrbanMaterialsText();
    UpdateMasonryText();
}

void ShopUI::UpdatamasonryBoxText() {
    const GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    SetText(m_masonryboxNumText, std::to_string(gm->masonryboxNum));
    const bool gems = gm->IsmasonryBox();
    EnableButton(m_masonryboxBtn, gems);
    // Only the free state is written here. While a box is closed, UpdataTime writes its remaining
    // time or the none-left text.
    if (gems) SetText(m_masonryboxTimeText, kFree);
    SetText(m_BTBOXNumText, std::to_string(gm->XDBoxNum));
    const bool box = gm->IsDBBox();
    EnableButton(m_BTBOXBtn, box);
    if (box) SetText(m_BDboxTimeText, kFree);
    // 0 disables the button, 1 shows the free caption, and any other value shows the paid one. The
    // paid caption therefore also stands beside a disabled button.
    const int sup = gm->issupBox();
    EnableButton(m_supBoxBtn, sup != 0);
    if (engine::Entity* paid = m_supBoxPaidCaption.get()) paid->SetActive(sup != 1);
    if (engine::Entity* free = m_supBoxFreeCaption.get()) free->SetActive(sup == 1);
}

// The offers follow the gems: one the purse cannot pay reads as disabled.
void ShopUI::UpdateMasonryText() {
    const GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    SetText(m_MasonryText, std::to_string(gm->masonry));
    // Stops at the shorter of the two lists. An offer that does not parse leaves its button as it
    // was; one priced at exactly the gems owned stays enabled.
    for (size_t i = 0; i < m_Offers.size() && i < m_OfferBtns.size(); ++i) {
        int amount = 0, price = 0;
        if (ParseOffer(m_Offers[i], amount, price)) EnableButton(m_OfferBtns[i], gm->masonry >= price);
    }
}

void ShopUI::UpdateFYBoxBtn() {
    if (const GameManager* gm = GameManager::instance.get()) EnableButton(m_FYBoxBtn, gm->isFYBox());
}

void ShopUI::UpdateUrbanMaterialsText() {
    if (const GameManager* gm = GameManager::instance.get())
        SetText(m_UrbanMaterialsText, std::to_string(gm->m_UrbanMaterials));
}

// The count-downs read the profile's own timelines, so "免费" shows exactly when the box's
// rule lets it open (a clock set back neither locks a box nor shows a time past its wait).
void ShopUI::UpdataTime() {
    const GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    SetText(m_supBoxTimeText, FormatHoursUnpadded(gm->supBoxWaitLeft()));
    // Built anew on each call. The button and label are references to the shop's members, which is
    // fine because the array does not outlive the call.
    struct Box {
        std::optional<std::int64_t> left;
        int count;
        bool open;
        const engine::Ref<engine::Button>& button;
        const engine::Ref<engine::Label>& label;
    } boxes[] = {{gm->masonryBoxCoolDownLeft(), gm->masonryboxNum, gm->IsmasonryBox(),
                  m_masonryboxBtn, m_masonryboxTimeText},
                 {gm->XDBoxCoolDownLeft(), gm->XDBoxNum, gm->IsDBBox(), m_BTBOXBtn,
                  m_BDboxTimeText}};
    // A box that reads "免费" can be opened: the button follows the label at once.
    for (const Box& b : boxes) {
        EnableButton(b.button, b.open);
        // The count is tested before the wait, so a used-up box says so even while a cool-down
        // runs. With openings left, no wait or a negative one reads as free, and a wait of exactly
        // 0 still prints as a time.
        if (b.count <= 0)
            SetText(b.label, kNoneLeft);
        else if (!b.left || *b.left < 0)
            SetText(b.label, kFree);
        else
            SetText(b.label, FormatMinutesUnpadded(*b.left));
    }
}

std::string ShopUI::GetTime(float SpendTime) {
    return FormatHoursUnpadded(WholeSeconds(SpendTime));
}

std::string ShopUI::GetTime1(float SpendTime) {
    return FormatMinutesUnpadded(WholeSeconds(SpendTime));
}

// ------------------------------------------------------------------ SetMenuUi

void SetMenuUi::OnBtn_OpenSetUi() {
    // Searched once and then kept in m_setUi. The first panel found wins; for the remaining
    // entities the callback does nothing.
    if (!m_setUi && engine::Engine::exists())
        engine::Engine::instance().ForEachEntity([&](engine::Entity& e) {
            if (!m_setUi)
                if (auto* panel = e.GetComponent<setUi>())
                    m_setUi = engine::Ref<setUi>(panel);
        });
    if (setUi* panel = m_setUi.get()) panel->Open();
    // The menu hides even when no panel was found.
    entity().SetActive(false);
}

void SetMenuUi::Close() {
    entity().SetActive(false);
}

}  // namespace TowerDefense::UI
