#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

// Widgets that several screens share: built once here, in code, and reused by the battle's
// HUD and the meta screens alike.
namespace TowerDefense::UI {

namespace Theme {
inline const engine::Color kPanel = engine::Color::FromRGBA(0x10151fe6);
inline const engine::Color kPanelLight = engine::Color::FromRGBA(0x1d2636f0);
inline const engine::Color kText = engine::Color::FromRGBA(0xf4f1e8ff);
inline const engine::Color kMuted = engine::Color::FromRGBA(0xa9b4c6ff);
inline const engine::Color kGold = engine::Color::FromRGBA(0xf5c542ff);
inline const engine::Color kGood = engine::Color::FromRGBA(0x4caf50ff);
inline const engine::Color kBad = engine::Color::FromRGBA(0xe53935ff);
inline const engine::Color kAccent = engine::Color::FromRGBA(0x2f80edff);
inline const engine::Color kTrack = engine::Color::FromRGBA(0x00000080);
}  // namespace Theme

// A button with a label on a sprite. The label is the first child's Label.
engine::Button* MakeButton(engine::Entity& parent, const std::string& name, glm::vec2 anchor,
                           glm::vec2 offset, glm::vec2 size, const std::string& text,
                           float fontSize = 34, engine::Color color = Theme::kAccent);
engine::Label* ButtonLabel(const engine::Button& button);

// A bar with a fill and "have/need" beside a caption. A need of 0 or less (nothing to reach)
// shows a full bar; no ratio is ever taken of it.
class ProgressRow : public engine::Component {
public:
    engine::Ref<engine::Image> fill;
    engine::Ref<engine::Label> caption, amount;
    void Set(double have, double need);
    // Sets the fill only (0..1, clamped; not a number reads as 0).
    void SetFraction(float fraction);
    float fraction() const;
    static ProgressRow* Create(engine::Entity& parent, const std::string& name, glm::vec2 anchor,
                               glm::vec2 offset, glm::vec2 size, const std::string& caption,
                               engine::Color fillColor = Theme::kGood);
};

// One reward: an icon, a name and "×N".
class RewardLine : public engine::Component {
public:
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Label> text;
    void Set(const std::string& sprite, const std::string& name, long long amount);
    static RewardLine* Create(engine::Entity& parent, const std::string& name, glm::vec2 anchor,
                              glm::vec2 offset, glm::vec2 size);
};

// A row of star images; the first `stars` show as earned. More stars than images fill them
// all, fewer than one fill none.
class StarRow : public engine::Component {
public:
    std::vector<engine::Ref<engine::Image>> starImages;
    engine::Color achievedColor = Theme::kGold;
    engine::Color emptyColor = engine::Color::FromRGBA(0x3a4252ff);
    void SetStars(int stars);
    int shown() const { return m_Shown; }
    static StarRow* Create(engine::Entity& parent, const std::string& name, glm::vec2 anchor,
                           glm::vec2 offset, int count, float starSize);

private:
    int m_Shown = 0;
};

// An icon and an amount; texts only change when the amount does.
class CurrencyReadout : public engine::Component {
public:
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Label> amount;
    bool compact = false;  // shorten from ten thousand up ("12.35K")
    void Set(long long value);
    long long value() const { return m_Value; }
    static CurrencyReadout* Create(engine::Entity& parent, const std::string& name,
                                   glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                                   const std::string& sprite);

private:
    long long m_Value = 0;
    bool m_Set = false;
};

// A list of entries made by a factory under the own widget and kept for reuse: Resize(n)
// shows the first n (making more only when there are too few) and hides the rest, so a list
// refreshed every time its screen opens builds nothing in steady state.
class ItemList : public engine::Component {
public:
    std::function<engine::Entity*(engine::Entity& parent, int index)> factory;
    void Resize(int count);
    int count() const { return m_Count; }
    int made() const { return static_cast<int>(m_Entries.size()); }
    // Entry i (null past the shown count).
    engine::Entity* Get(int index) const;

private:
    std::vector<engine::Ref<engine::Entity>> m_Entries;
    int m_Count = 0;
};

// The base of a dialog: Show() activates it and makes its group interactable, CloseModal()
// deactivates it. A modal that pausesGame holds a pause token while shown (by Show or by its
// entity being switched on), so two dialogs over each other, or a dialog and a video shown
// from it, resume the game only when all of them are gone.
class Modal : public engine::Component {
public:
    engine::Ref<engine::UiGroup> canvasGroup;
    bool pausesGame = true;
    engine::Event<> closed;

    void Show();
    void CloseModal();
    void EnableInteractivity();
    void DisableInteractivity();
    void LazyLoad();
    bool isShown() const { return entity().activeSelf(); }
    bool holdsPause() const { return m_Pause.held(); }
    void OnActivate() override;
    void OnDeactivate() override;

    // The dialog shown last of those still shown: the one Escape (a phone's back key) closes
    // before it means anything else.
    static Modal* Topmost();

private:
    engine::PauseToken m_Pause;
};

}  // namespace TowerDefense::UI
