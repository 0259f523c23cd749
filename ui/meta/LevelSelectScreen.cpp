/*
 * Builds the row of level buttons and connects each to its scene, its stars and the scroll view.
 * LevelSelectScreen picks the level list before its first tick, creates a button per level and
 * links neighbours for arrow-key movement. Each button subscribes to its own click and select
 * events: a click loads the scene, a selection asks MouseScroll to bring the button into view. The
 * scroll position is worked out from the order of the row's children, so that order must match the
 * order of the levels.
 */
#include "ui/meta/LevelSelectScreen.h"

#include <algorithm>

#include "platform/core/log.h"
#include "progression/GameManager.h"

namespace TowerDefense::UI {

// ------------------------------------------------------------------ MouseScroll

void MouseScroll::LazyLoad() {
    if (!m_ScrollRect) m_ScrollRect = GetComponent<engine::ScrollView>();
    if (!m_ScrollRectTransform) m_ScrollRectTransform = GetComponent<engine::UiRect>();
}

void MouseScroll::SelectChild(LevelSelectButton* button) {
    LazyLoad();
    engine::ScrollView* scroll = m_ScrollRect.get();
    if (!button || !scroll) return;
    const engine::Entity* row = button->entity().parent();
    if (!row) return;
    int n = static_cast<int>(row->children().size());
    // The spacer at the right end is a child of the row but not a level, so it is left out of the
    // count.
    if (m_HasRightBuffer) --n;
    // A single button has nowhere to scroll to, and n - 1 would make the division below one by
    // zero.
    if (n < 2) return;
    // With five buttons and a spacer the row has six children and n is 5; the third button has
    // sibling index 2 and gives 2 / 4 = 0.5, the middle.
    float x = static_cast<float>(button->transform().GetSiblingIndex()) / static_cast<float>(n - 1);
    if (clampScroll) x = std::clamp(x, 0.0f, 1.0f);
    scroll->SetNormalizedPosition({x, 0});
}

// ------------------------------------------------------------------ LevelSelectButton

void LevelSelectButton::LazyLoad() {
    if (!m_Button) m_Button = GetComponent<engine::Button>();
}

// LazyLoad comes first because the screen reads m_Button after this call, even when a missing
// title label ends it early. In that case no item is stored and no event is subscribed.
void LevelSelectButton::Initialize(const Core::Game::LevelItem& item, MouseScroll* mouseScroll,
                                   bool open) {
    LazyLoad();
    if (!titleDisplay) return;
    m_Item = item;
    titleDisplay->text = item.name;
    if (engine::Label* d = description.get()) d->text = item.description;
    // Needs m_Item to be set already, since the stars are looked up by its id.
    HasPlayedState();
    m_MouseScroll = mouseScroll;
    if (engine::Button* b = m_Button.get()) {
        b->interactable = open;
        // Both subscriptions are kept as members so that OnDestroy can end them before the
        // handlers lose their object.
        m_ClickSub = b->onClick.Subscribe(this, &LevelSelectButton::ButtonClicked);
        m_SelectSub = b->onSelect.Subscribe(this, &LevelSelectButton::OnSelected);
    }
    if (engine::Entity* mark = lockedMark.get()) mark->SetActive(!open);
}

void LevelSelectButton::HasPlayedState() {
    const GameManager* gm = GameManager::instance.get();
    // Stars are shown only for a level whose results the profile keeps: an empty row that no
    // play can ever fill would read as a score of nothing.
    const bool recorded = gm && gm->levelList && gm->levelList->ContainsKey(m_Item.id);
    // With three star images, five earned stars are shown as three, and starsShown answers 3 as
    // well.
    const int earned = recorded ? gm->GetStarsForLevel(m_Item.id) : 0;
    // A profile may hold more stars than this button has images for.
    m_StarsShown = std::clamp(earned, 0, static_cast<int>(stars.size()));
    for (size_t i = 0; i < stars.size(); ++i) {
        engine::Image* img = stars[i].get();
        // An empty slot still counts as a position: with two stars and the first slot empty, only
        // the second image gets the sprite.
        if (!img) continue;
        img->entity().SetActive(recorded);
        if (starAchieved && static_cast<int>(i) < m_StarsShown) img->sprite = starAchieved;
    }
}

void LevelSelectButton::ButtonClicked() {
    ChangeScenes();
}

void LevelSelectButton::ChangeScenes() {
    engine::Engine& eng = engine::Engine::instance();
    // A level with a missing or unknown scene name is logged and the menu stays as it is, instead
    // of asking the engine for a scene it does not have.
    if (m_Item.sceneName.empty() || !eng.HasScene(m_Item.sceneName)) {
        engine::Log::Error("[MENU] Level '" + m_Item.id + "' names no scene that exists: '" +
                           m_Item.sceneName + "'");
        return;
    }
    eng.LoadScene(m_Item.sceneName);
}

void LevelSelectButton::OnSelected() {
    if (MouseScroll* scroll = m_MouseScroll.get()) scroll->SelectChild(this);
}

void LevelSelectButton::OnDestroy() {
    m_ClickSub.Reset();
    m_SelectSub.Reset();
}

// ------------------------------------------------------------------ LevelSelectScreen

LevelSelectButton* LevelSelectScreen::CreateButton(const Core::Game::LevelItem& item) {
    // Answers null when the template, the row or the button component is missing; the caller then
    // leaves the level out of m_Buttons.
    const engine::Template* recipe = button.get();
    engine::Entity* row = layout.get();
    if (!recipe || !row) return nullptr;
    engine::Entity* copy = engine::Engine::instance().Instantiate(*recipe, &row->transform());
    copy->transform().SetLocalScale(glm::vec3(1.0f));
    auto* levelButton = copy->GetComponent<LevelSelectButton>();
    if (!levelButton) {
        engine::Log::Error("[MENU] The level button template has no LevelSelectButton");
        return nullptr;
    }
    // An unset isOpen leaves every level open.
    levelButton->Initialize(item, mouseScroll.get(), !isOpen || isOpen(item));
    return levelButton;
}

// Explicit mode makes the two given neighbours the ones used for left and right; a null neighbour
// means there is nothing on that side.
void LevelSelectScreen::SetUpNavigation(engine::Selectable* selectable, engine::Selectable* left,
                                        engine::Selectable* right) {
    if (!selectable) return;
    engine::Navigation& nav = selectable->navigation;
    nav.mode = engine::Navigation::Mode::Explicit;
    nav.selectOnLeft = left;
    nav.selectOnRight = right;
}

void LevelSelectScreen::OnBeforeFirstTick() {
    const GameManager* gm = GameManager::instance.get();
    // The profile's own list wins, and the screen's `levels` is used only when there is none.
    m_LevelList = gm && gm->levelList ? gm->levelList : levels;
    if (!m_LevelList || !layout || !button) return;
    for (const Core::Game::LevelItem& item : *m_LevelList)
        if (LevelSelectButton* b = CreateButton(item)) m_Buttons.emplace_back(b->m_Button.get());
    // Moved behind the buttons once they all exist. In front of them it would shift their sibling
    // indexes, from which SelectChild works out the scroll position.
    if (engine::Entity* spacer = rightBuffer.get()) spacer->transform().SetAsLastSibling();

    // Each button leads to its neighbours; the first also back to the back button. A list of
    // one level has no second button to lead to.
    const int n = static_cast<int>(m_Buttons.size());
    auto at = [this](int i) { return m_Buttons[static_cast<size_t>(i)].get(); };
    for (int i = 0; i < n; ++i) {
        // With three levels the first leads left to the back button and right to the second, the
        // second to both its neighbours, and the third only left.
        engine::Selectable* left = i == 0 ? backButton.get() : at(i - 1);
        engine::Selectable* right = i + 1 < n ? at(i + 1) : nullptr;
        SetUpNavigation(at(i), left, right);
    }
    // Tells the scroll to leave the spacer out of its count; without this the last button would
    // stop short of the end.
    if (MouseScroll* scroll = mouseScroll.get()) scroll->SetHasRightBuffer(rightBuffer.get() != nullptr);
}

void LevelSelectScreen::Show() {
    SimpleMainMenuPage::Show();
    if (engine::AnimationPlayer* a = cameraAnimator.get(); a && !enterCameraAnim.empty())
        a->Play(enterCameraAnim);
}

void LevelSelectScreen::Hide() {
    SimpleMainMenuPage::Hide();
    if (engine::AnimationPlayer* a = cameraAnimator.get(); a && !exitCameraAnim.empty())
        a->Play(exitCameraAnim);
}

}  // namespace TowerDefense::UI
