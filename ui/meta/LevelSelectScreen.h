#pragma once
#include <functional>
#include <string>
#include <vector>

#include "level/LevelList.h"
#include "platform/anim/animation.h"
#include "platform/core/engine.h"
#include "platform/core/template.h"
#include "platform/ui/widgets.h"
#include "ui/meta/MainMenu.h"

namespace TowerDefense::UI {

class LevelSelectButton;

// Keeps the selected level button in view: the scroll view moves so that the n-th of the
// row's buttons sits at n / (count - 1) of the way along.
class MouseScroll : public engine::Component {
public:
    bool clampScroll = true;
    float scrollXBuffer = 0, scrollYBuffer = 0;

    void OnCreate() override { LazyLoad(); }
    void SelectChild(LevelSelectButton* button);
    void SetHasRightBuffer(bool has) { m_HasRightBuffer = has; }
    bool hasRightBuffer() const { return m_HasRightBuffer; }

private:
    void LazyLoad();
    engine::Ref<engine::ScrollView> m_ScrollRect;
    engine::Ref<engine::UiRect> m_ScrollRectTransform;
    bool m_HasRightBuffer = false;
};

// One level of the selection: its name, description and the stars earned on it; a click
// loads its scene.
class LevelSelectButton : public engine::Component {
public:
    engine::Ref<engine::Button> m_Button;
    engine::Ref<engine::Label> titleDisplay, description;
    const engine::Sprite* starAchieved = nullptr;
    std::vector<engine::Ref<engine::Image>> stars;
    // Shown over a level the player cannot enter yet (its button is not interactable).
    engine::Ref<engine::Entity> lockedMark;

    void Initialize(const Core::Game::LevelItem& item, MouseScroll* mouseScroll,
                    bool open = true);
    void ButtonClicked();
    void ChangeScenes();
    // Gives the first of the star images the earned sprite, one per star the profile holds
    // for the level; more stars than images fill them all. A level the profile keeps no
    // results for shows no stars.
    void HasPlayedState();
    void OnDestroy() override;

    const Core::Game::LevelItem& item() const { return m_Item; }
    int starsShown() const { return m_StarsShown; }

private:
    void LazyLoad();
    void OnSelected();
    engine::Ref<MouseScroll> m_MouseScroll;
    Core::Game::LevelItem m_Item;
    engine::Subscription m_ClickSub, m_SelectSub;
    int m_StarsShown = 0;
};

// The level selection page: one button per level of the list, in a row the arrow keys walk
// (the back button left of the first), kept in view by the scroll.
class LevelSelectScreen : public SimpleMainMenuPage {
public:
    engine::Ref<const engine::Template> button;
    engine::Ref<engine::Entity> layout;
    engine::Ref<engine::Entity> rightBuffer;
    engine::Ref<engine::Button> backButton;
    engine::Ref<MouseScroll> mouseScroll;
    engine::Ref<engine::AnimationPlayer> cameraAnimator;
    std::string enterCameraAnim, exitCameraAnim;
    // The levels when the profile holds no list of its own.
    const Core::Game::LevelList* levels = nullptr;
    // Whether the player may enter a level yet (all may when unset).
    std::function<bool(const Core::Game::LevelItem&)> isOpen;

    void OnBeforeFirstTick() override;
    void Show() override;
    void Hide() override;
    LevelSelectButton* CreateButton(const Core::Game::LevelItem& item);
    static void SetUpNavigation(engine::Selectable* selectable, engine::Selectable* left,
                                engine::Selectable* right);

    const std::vector<engine::Ref<engine::Button>>& buttons() const { return m_Buttons; }

private:
    const Core::Game::LevelList* m_LevelList = nullptr;
    std::vector<engine::Ref<engine::Button>> m_Buttons;
};

}  // namespace TowerDefense::UI
