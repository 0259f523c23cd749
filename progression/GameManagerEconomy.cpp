// City and job levels and the shop's boxes.
#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/Saturating.h"
#include "progression/SavedValues.h"
#include "ui/level/GameUI.h"

using namespace TowerDefense::Game;

namespace {

// Text that does not parse becomes 0, which the box checks below treat as "never opened".
std::int64_t Stamp(const std::string& text) {
    std::int64_t seconds = 0;
    return TryParseTimeStamp(text, seconds) ? seconds : 0;
}

// Both spans are in seconds, like the time stamps: 300 for the boxes and 259200 for the free super
// box.
constexpr std::int64_t kBoxCoolDown = 5 * 60;
constexpr std::int64_t kSupBoxFreeEvery = 3 * 24 * 3600;

}  // namespace

// --- city and job levels ---

bool GameManager::IsAddLevelCity() const {
    return m_UrbanMaterials >= 200 && m_PrestigeBadge >= 3;
}

void GameManager::AddLevelCity() {
    // The check is repeated here because the subtractions below have no guard of their own; it is
    // what keeps both balances from going negative. With 250 materials and 3 badges, 50 and 0
    // remain.
    if (!IsAddLevelCity()) return;
    SaturatingAdd(m_CityLevel, 1);
    m_UrbanMaterials -= 200;
    m_PrestigeBadge -= 3;
    engine::PreferencesStore& prefs = engine::Prefs();
    // The level and its price land in one commit, so a kill in between cannot leave a raised level
    // unpaid or a paid level missing.
    prefs.WriteAtomically([&] {
        prefs.SetInt("m_CityLevel", m_CityLevel);
        prefs.SetInt("m_UrbanMaterials", m_UrbanMaterials);
        prefs.SetInt("m_PrestigeBadge", m_PrestigeBadge);
    });
    UpdataCityLevel.Raise();
}

bool GameManager::isJobLevelMax() const {
    // There are as many job levels as placement posts, so adding a post to GameUI also raises the
    // limit.
    return mJobLevel >= TowerDefense::UI::GameUI::PlacementPostCount();
}

bool GameManager::IsAddJobLevel() const {
    return !isJobLevelMax() && m_UrbanMaterials >= 200 && mJobFragments >= 3;
}

void GameManager::AddJobLevel() {
    if (!IsAddJobLevel()) return;
    mJobFragments -= 3;
    m_UrbanMaterials -= 200;
    // A plain increment is enough: isJobLevelMax has already shown that the level is below the
    // post count.
    mJobLevel += 1;
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.WriteAtomically([&] {
        prefs.SetInt("m_UrbanMaterials", m_UrbanMaterials);
        prefs.SetInt("mJobFragments", mJobFragments);
        prefs.SetInt("mJobLevel", mJobLevel);
    });
    // The posts are rebuilt before the event goes out, so its listeners find the list of the new
    // level. Outside a level there is no GameUI and this step is skipped.
    if (TowerDefense::UI::GameUI::instanceExists())
        TowerDefense::UI::GameUI::instance->InitPlacementPostList();
    UpdataJobLevel.Raise();
}

// --- shop ---

void GameManager::ShopingUrbanMaterials(int add, int smasonry) {
    // Negative amounts are refused because a negative price would add masonry instead of taking
    // it. A price equal to the balance is accepted and leaves 0.
    if (smasonry < 0 || add < 0 || masonry < smasonry) return;
    masonry -= smasonry;
    SaturatingAdd(m_UrbanMaterials, add);
    engine::PreferencesStore& prefs = engine::Prefs();
    // Goods and payment share one commit, so neither is stored without the other.
    prefs.WriteAtomically([&] {
        SaveMasonry();
        prefs.SetInt("m_UrbanMaterials", m_UrbanMaterials);
    });
    UpdataShopingUrbanMaterials.Raise();
}

void GameManager::ShopingUrbanMaterials(const std::string& text) {
    // The text is "amount-price" with exactly one dash: "100-20" buys 100 materials for 20
    // masonry. A second dash, as in "100--20", is refused, which also rules out negative prices.
    const size_t dash = text.find('-');
    if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos) return;
    int add = 0, price = 0;
    if (!TryParseWholeInt(std::string_view(text).substr(0, dash), add) ||
        !TryParseWholeInt(std::string_view(text).substr(dash + 1), price))
        return;
    // Reached only when both halves have parsed, so a malformed text changes nothing. The balance
    // is checked in the other overload.
    ShopingUrbanMaterials(add, price);
}

// Five minutes since the box's last opening. The cool-down runs on the steady timeline, so a
// clock moved back does not lock the box; a profile from before the steady stamps existed
// falls back to the trusted time.
bool GameManager::BoxCooledDown(const std::string& stamp, const std::string& steadyStamp) {
    // A box that has never been opened has no cool-down to wait for.
    if (Stamp(stamp) == 0) return true;
    const TrustedTime now = TrustedNow();
    // The comparison is strict: at exactly 300 seconds the box is still closed, at 301 it is
    // ready.
    if (Stamp(steadyStamp) != 0) return CreditedSince(Stamp(steadyStamp), now.steady) > kBoxCoolDown;
    return CreditedSince(Stamp(stamp), now.paid) > kBoxCoolDown;
}

// Uses the same choice of timeline as BoxCooledDown, so the countdown shown and the actual lock
// follow the same clock. No value means that the box was never opened, which is different from a
// wait of 0.
std::optional<std::int64_t> GameManager::BoxCoolDownLeft(const std::string& stamp,
                                                         const std::string& steadyStamp) {
    if (Stamp(stamp) == 0) return std::nullopt;
    const TrustedTime now = TrustedNow();
    const std::int64_t since = Stamp(steadyStamp) != 0
                                   ? CreditedSince(Stamp(steadyStamp), now.steady)
                                   : CreditedSince(Stamp(stamp), now.paid);
    // Not clamped: 400 seconds after the opening the result is -100.
    return kBoxCoolDown - since;
}

std::optional<std::int64_t> GameManager::masonryBoxCoolDownLeft() const {
    return BoxCoolDownLeft(masonryBoxTime, masonryBoxSteadyTime);
}

std::optional<std::int64_t> GameManager::XDBoxCoolDownLeft() const {
    return BoxCoolDownLeft(XDBoxTime, XDBoxSteadyTime);
}

// Past the three days the box is free and the wait reads 0, never a negative time.
std::int64_t GameManager::supBoxWaitLeft() const {
    const std::int64_t last = Stamp(SupBoxTime);
    if (last == 0) return 0;
    // One day after the last free opening, 259200 - 86400 = 172800 seconds are left.
    const std::int64_t left = kSupBoxFreeEvery - CreditedSince(last, TrustedNow().paid);
    return left > 0 ? left : 0;
}

bool GameManager::IsmasonryBox() const {
    if (masonryboxNum <= 0) return false;
    return BoxCooledDown(masonryBoxTime, masonryBoxSteadyTime);
}

void GameManager::masonryBox() {
    if (!IsmasonryBox()) return;
    // Read once, so both stamps describe the same opening on their two timelines.
    const TrustedTime now = TrustedNow();
    SaturatingAdd(masonry, 50);
    // Cannot fall below zero, since IsmasonryBox requires at least one box.
    masonryboxNum -= 1;
    masonryBoxTime = std::to_string(now.paid);
    masonryBoxSteadyTime = std::to_string(now.steady);
    engine::PreferencesStore& prefs = engine::Prefs();
    // The count, both stamps and the masonry are stored as one: a partial write could keep the
    // reward without using up the box or starting its cool-down.
    prefs.WriteAtomically([&] {
        prefs.SetInt("masonryboxNum", masonryboxNum);
        prefs.SetString("masonryBoxTime", masonryBoxTime);
        prefs.SetString(kMasonryBoxSteadyKey, masonryBoxSteadyTime);
        SaveMasonry();
    });
    UpdatamasonryBox.Raise();
}

bool GameManager::IsDBBox() const {
    if (XDBoxNum <= 0) return false;
    return BoxCooledDown(XDBoxTime, XDBoxSteadyTime);
}

void GameManager::BDBox(int id) {
    if (!IsDBBox()) return;
    const TrustedTime now = TrustedNow();
    XDBoxNum -= 1;
    XDBoxTime = std::to_string(now.paid);
    XDBoxSteadyTime = std::to_string(now.steady);
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.WriteAtomically([&] {
        prefs.SetInt("XDBoxNum", XDBoxNum);
        prefs.SetString("XDBoxTime", XDBoxTime);
        prefs.SetString(kXDBoxSteadyKey, XDBoxSteadyTime);
        // RandomReward only appends to the reward list, so the list is emptied first; otherwise
        // the dialog would show the previous rewards as well.
        RewardClear();
        // A box draws from the first four entries of the table, and the box flag suppresses the
        // twin badge of a doubled reward.
        RandomReward(id, true, false);
    });
    // Opened after the commit, when the reward list is complete.
    OpenBoxRewardUI();
    UpdatamasonryBox.Raise();
}

bool GameManager::isFYBox() const {
    return masonry >= 200;
}

// Charged before the draw, in the same commit: a box is never granted unpaid.
void GameManager::FYBox(int id) {
    if (!isFYBox()) return;
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.WriteAtomically([&] {
        masonry -= 200;
        SaveMasonry();
        RewardClear();
        RandomReward(id, true, false);
    });
    OpenBoxRewardUI();
    UpdatamasonryBox.Raise();
}

// Returns 1 for a free opening, 2 for one paid with 500 masonry and 0 for none. Free is tested
// first, so a player who could pay is not charged once the three days are over.
int GameManager::issupBox() const {
    const std::int64_t last = Stamp(SupBoxTime);
    if (last == 0 || CreditedSince(last, TrustedNow().paid) > kSupBoxFreeEvery) return 1;
    return masonry >= 500 ? 2 : 0;
}

void GameManager::supBox(int id) {
    // Decided once before the commit and reused inside it, so the check and the charge cannot
    // disagree.
    const int a = issupBox();
    if (a == 0) return;
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.WriteAtomically([&] {
        if (a == 1) {
            SupBoxTime = std::to_string(TrustedNow().paid);
            prefs.SetString("SupBoxTime", SupBoxTime);
        } else {
            // A paid opening leaves SupBoxTime alone and so does not push back the next free one.
            masonry -= 500;
            SaveMasonry();
        }
        RewardClear();
        RandomReward(id, true, false);
    });
    OpenBoxRewardUI();
    UpdatamasonryBox.Raise();
}
