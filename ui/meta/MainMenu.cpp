/*
 * Moves between menu pages with a stack whose top is the page on screen. ActivateCurrentPage is
 * the one place that shows a page, pushes it and notes the frame, and the other moves hide the old
 * page and then go through it. OptionsMenu fills its sliders from the profile when shown and hands
 * the values back on each change and on closing. TowerDefenseMainMenu starts on the title page and
 * turns Escape into a step back or, on the title page, into quitting.
 */
#include "ui/meta/MainMenu.h"

#include <algorithm>

#include "platform/core/application.h"
#include "platform/input/input.h"
#include "progression/GameManager.h"
#include "ui/meta/LevelSelectScreen.h"

namespace TowerDefense::UI {

namespace {
// With a canvas only its enabled state changes and the entity stays active; without one the whole
// entity is switched.
void ShowCanvasOrEntity(engine::Component& page, engine::Canvas* canvas, bool shown) {
    if (canvas)
        canvas->SetEnabled(shown);
    else
        page.entity().SetActive(shown);
}
}  // namespace

// ------------------------------------------------------------------ pages

void SimpleMainMenuPage::Show() {
    ShowCanvasOrEntity(*this, canvas.get(), true);
}

void SimpleMainMenuPage::Hide() {
    ShowCanvasOrEntity(*this, canvas.get(), false);
}

bool SimpleMainMenuPage::isShown() const {
    // Both are needed: an enabled canvas below an inactive parent is not on screen.
    if (const engine::Canvas* c = canvas.get()) return c->enabled() && entity().activeInHierarchy();
    return entity().activeInHierarchy();
}

void AnimatingMainMenuPage::BeginActivatingPage() {
    ShowCanvasOrEntity(*this, canvas.get(), true);
}

void AnimatingMainMenuPage::FinishedDeactivatingPage() {
    ShowCanvasOrEntity(*this, canvas.get(), false);
}

// ------------------------------------------------------------------ MainMenu

bool MainMenu::pageChangedThisFrame() const {
    return m_ChangedFrame == engine::Time::frameCount();
}

// Pushes the page every time, so a move back must first pop the page's old entry, or it would
// stand on the stack twice. A null page changes nothing.
void MainMenu::ActivateCurrentPage(IMainMenuPage* page) {
    if (!page) return;
    m_CurrentPage = page;
    page->Show();
    m_PageStack.emplace_back(page);
    m_ChangedFrame = engine::Time::frameCount();
}

void MainMenu::DeactivateCurrentPage() {
    if (IMainMenuPage* page = m_CurrentPage.get()) page->Hide();
}

void MainMenu::ChangePage(IMainMenuPage* page) {
    // Checked before hiding, so that a missing page does not leave the screen empty.
    if (!page) return;
    DeactivateCurrentPage();
    ActivateCurrentPage(page);
}

void MainMenu::Back() {
    if (m_PageStack.size() < 2) return;
    DeactivateCurrentPage();
    m_PageStack.pop_back();
    engine::Ref<IMainMenuPage> below = m_PageStack.back();
    // The page below is popped as well because ActivateCurrentPage pushes it again. From title and
    // options, both entries go and title returns, which leaves one.
    m_PageStack.pop_back();
    if (IMainMenuPage* page = below.get()) {
        ActivateCurrentPage(page);
    } else {
        // The page below is gone with its entity: nothing is shown rather than a dead page.
        m_CurrentPage = nullptr;
    }
}

// Pops down to and including the page, which is then pushed again. From title, levels and options,
// Back(title) empties the stack and leaves title alone on it. The hidden page comes from
// m_CurrentPage, so popping first does no harm.
void MainMenu::Back(IMainMenuPage* page) {
    while (!m_PageStack.empty()) {
        const bool found = m_PageStack.back().get() == page;
        m_PageStack.pop_back();
        if (found) break;
    }
    DeactivateCurrentPage();
    ActivateCurrentPage(page);
}

void MainMenu::SafeBack(IMainMenuPage* page) {
    DeactivateCurrentPage();
    ActivateCurrentPage(page);
}

// ------------------------------------------------------------------ OptionsMenu

void OptionsMenu::OnCreate() {
    engine::Slider* sliders[3] = {masterSlider.get(), sfxSlider.get(), musicSlider.get()};
    // Each slider reports through the same handler, which reads all three again. The handlers
    // capture this, so OnDestroy ends them.
    for (int i = 0; i < 3; ++i)
        if (sliders[i])
            m_Subs[i] = sliders[i]->onValueChanged.Subscribe([this](float) { UpdateVolumes(); });
}

void OptionsMenu::OnDestroy() {
    for (auto& s : m_Subs) s.Reset();
}

void OptionsMenu::GetSliderVolumes(float& master, float& sfx, float& music) const {
    auto read = [](const engine::Ref<engine::Slider>& s) {
        const engine::Slider* slider = s.get();
        return slider ? slider->value() : 1.0f;
    };
    master = read(masterSlider);
    sfx = read(sfxSlider);
    music = read(musicSlider);
}

void OptionsMenu::Show() {
    // Without a profile the sliders keep the values they have.
    if (GameManager* gm = GameManager::instance.get()) {
        float master = 1, sfx = 1, music = 1;
        gm->GetVolumes(master, sfx, music);
        // Showing the saved volumes must not apply them again.
        if (auto* s = masterSlider.get()) s->SetValue(master, false);
        if (auto* s = sfxSlider.get()) s->SetValue(sfx, false);
        if (auto* s = musicSlider.get()) s->SetValue(music, false);
    }
    SimpleMainMenuPage::Show();
}

void OptionsMenu::UpdateVolumes() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    float master = 1, sfx = 1, music = 1;
    GetSliderVolumes(master, sfx, music);
    // The last argument is false while a slider moves and true in Hide, so dragging does not save
    // on every step.
    gm->SetVolumes(master, sfx, music, false);
}

void OptionsMenu::Hide() {
    if (GameManager* gm = GameManager::instance.get()) {
        float master = 1, sfx = 1, music = 1;
        GetSliderVolumes(master, sfx, music);
        gm->SetVolumes(master, sfx, music, true);
    }
    SimpleMainMenuPage::Hide();
}

// ------------------------------------------------------------------ TowerDefenseMainMenu

void TowerDefenseMainMenu::OnCreate() {
    // Works on the empty stack too: nothing is popped or hidden, and title becomes the first
    // entry. The level selection then goes above it, so Escape leads from there to the title page.
    Back(titleMenu.get());
    if (startOnLevelSelect) ShowLevelSelectMenu();
}

void TowerDefenseMainMenu::ShowOptionsMenu() {
    ChangePage(optionsMenu.get());
}

void TowerDefenseMainMenu::ShowLevelSelectMenu() {
    ChangePage(levelSelectMenu.get());
}

void TowerDefenseMainMenu::ShowTitleScreen() {
    Back(titleMenu.get());
}

void TowerDefenseMainMenu::OnTick() {
    if (!engine::Input::GetKeyDown(engine::Key::Escape)) return;
    // The press that opened a page (a key or a button in this frame) does not also leave it.
    if (pageChangedThisFrame()) return;
    // On the title page there is nothing below to return to, so Escape leaves the game.
    if (m_CurrentPage.get() == titleMenu.get())
        engine::Application::Quit();
    else
        Back();
}

}  // namespace TowerDefense::UI
