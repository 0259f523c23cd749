/*
 * Drives the reward popup through two views of one grant: OpenUi starts the one-by-one reveal,
 * InitUi swaps it for the full list, and Close puts both back for the next opening. A tap and the
 * delayed self-close both arrive at OnBtn, so m_Open turns the later one away. Closing a level's
 * reward leads on to CarryOnWithTheLevel; a box reward skips that.
 */
#include "ui/meta/RewardUI.h"

#include "platform/anim/tween.h"
#include "ui/meta/RewardViews.h"

namespace TowerDefense::UI {

void RewardUI::OpenUi(bool isbox) {
    m_isbox = isbox;
    m_Open = true;
    if (auto* title = m_Title.get()) title->text = isbox ? "宝箱奖励" : "关卡奖励";
    if (auto* list = allReward.get()) list->entity().SetActive(false);
    if (auto* single = m_singleReward.get()) {
        single->entity().SetActive(true);
        single->Init(this);
    }
    // The opening: the panel grows in on real time, so a paused game still sees it.
    if (auto* panel = m_Panel.get()) {
        panel->transform().SetLocalScale(glm::vec3(0.6f, 0.6f, 1));
        engine::Tweens::Scale(panel->transform(), glm::vec3(1), 0.25f, engine::Ease::BackOut)
            .SetUnscaled();
    }
    if (closeByItself && !isbox && engine::Engine::exists())
        engine::Engine::instance().Invoke(this, "OnBtn", &RewardUI::OnBtn, kSelfCloseSeconds);
}

void RewardUI::InitUi() {
    if (auto* single = m_singleReward.get()) single->entity().SetActive(false);
    if (auto* list = allReward.get()) {
        list->entity().SetActive(true);
        list->InitpiecesTowerUiList(this, m_isbox);
    }
}

void RewardUI::OnBtn() {
    if (!m_Open) return;  // closed already (a tap before the self-close)
    // The list closes the popup itself, since an unlocked tower may have to be announced first.
    // The self-close can fire before InitUi has filled the list, so the flag and the popup are
    // handed over here as well.
    if (auto* list = allReward.get()) {
        list->m_isbox = m_isbox;
        list->RewardUI = engine::Ref<RewardUI>(this);
        list->OnBtn();
        return;
    }
    const bool fromBox = m_isbox;
    Close();
    if (!fromBox) CarryOnWithTheLevel();
}

void RewardUI::Close() {
    m_Open = false;
    if (auto* list = allReward.get()) list->entity().SetActive(false);
    if (auto* single = m_singleReward.get()) single->entity().SetActive(true);
    entity().SetActive(false);
}

bool RewardUI::isOpen() const {
    return m_Open && entity().activeInHierarchy();
}

bool RewardUI::showsList() const {
    const allRewardUi* list = allReward.get();
    return isOpen() && list && list->entity().activeSelf();
}

}  // namespace TowerDefense::UI
