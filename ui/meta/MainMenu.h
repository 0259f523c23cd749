#pragma once
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

class LevelSelectScreen;

// A page of a menu: the menu shows one page at a time.
class IMainMenuPage : public engine::Component {
public:
    virtual void Hide() = 0;
    virtual void Show() = 0;
};

// A page that is its canvas (enabled while shown), or its own entity when it has none.
class SimpleMainMenuPage : public IMainMenuPage {
public:
    engine::Ref<engine::Canvas> canvas;
    void Show() override;
    void Hide() override;
    bool isShown() const;
};

// A page whose showing and hiding may take a while (an animation): each starts and is later
// finished; the page is usable from the end of its activation and gone at the end of its
// deactivation.
class AnimatingMainMenuPage : public IMainMenuPage {
public:
    engine::Ref<engine::Canvas> canvas;
    void Show() override { BeginActivatingPage(); }
    void Hide() override { BeginDeactivatingPage(); }

protected:
    virtual void BeginDeactivatingPage() = 0;
    virtual void FinishedDeactivatingPage();
    virtual void BeginActivatingPage();
    virtual void FinishedActivatingPage() = 0;
};

// Shows and hides at once.
class BasicAnimatingMainMenuPage : public AnimatingMainMenuPage {
protected:
    void BeginDeactivatingPage() override { FinishedDeactivatingPage(); }
    void FinishedActivatingPage() override {}
};

// A stack of pages: a new page goes on top, Back returns to the one below.
class MainMenu : public engine::Component {
public:
    // Hides the current page and shows the new one on top of the stack.
    void ChangePage(IMainMenuPage* page);
    // Back to the page below the current one. With no page below there is nowhere to go back
    // to, and the current page stays (popping it would leave the menu with no page at all).
    void Back();
    // Back down the stack to the page (or to an empty stack when it is not on it), which is then
    // shown.
    void Back(IMainMenuPage* page);
    // Shows the page in place of the current one, keeping the pages below.
    void SafeBack(IMainMenuPage* page);
    void ActivateCurrentPage(IMainMenuPage* page);
    void DeactivateCurrentPage();

    IMainMenuPage* currentPage() const { return m_CurrentPage.get(); }
    int pageCount() const { return static_cast<int>(m_PageStack.size()); }
    // A page changed in this game frame: the key press that led there is spent.
    bool pageChangedThisFrame() const;

protected:
    engine::Ref<IMainMenuPage> m_CurrentPage;
    std::vector<engine::Ref<IMainMenuPage>> m_PageStack;
    int m_ChangedFrame = -1;
};

// The volume page: master, effects and music sliders. Moving a slider is heard at once; the
// volumes are saved when the page closes.
class OptionsMenu : public SimpleMainMenuPage {
public:
    engine::Ref<engine::Slider> masterSlider, sfxSlider, musicSlider;

    void OnCreate() override;
    void OnDestroy() override;
    void Show() override;
    void Hide() override;
    void UpdateVolumes();
    // Each volume is its slider's value, or 1 without a slider.
    void GetSliderVolumes(float& master, float& sfx, float& music) const;

private:
    engine::Subscription m_Subs[3];
};

// The title scene's menu: the title page, the options and the level selection. Escape goes
// back a page, and on the title page quits.
class TowerDefenseMainMenu : public MainMenu {
public:
    engine::Ref<OptionsMenu> optionsMenu;
    engine::Ref<SimpleMainMenuPage> titleMenu;
    engine::Ref<LevelSelectScreen> levelSelectMenu;
    // Opens on the level selection (above the title page) rather than on the title page.
    bool startOnLevelSelect = false;

    void OnCreate() override;
    void OnTick() override;

    void ShowOptionsMenu();
    void ShowLevelSelectMenu();
    void ShowTitleScreen();
};

}  // namespace TowerDefense::UI
