/*
 * Builds the small reusable pieces of the screens and keeps them up to date. Each Create lays out
 * child entities, adds its component to the root and stores references to the parts; the setters
 * then write through those references and skip parts that are gone. ItemList pools its entries
 * instead of destroying them. Modal dialogs share one list in the order they were activated,
 * maintained by OnActivate and OnDeactivate, and hold the game's pause while shown if asked to.
 */
#include "ui/common/Widgets.h"

#include <algorithm>
#include <vector>
#include <cmath>

#include "platform/ui/ui_system.h"
#include "ui/common/Format.h"

namespace TowerDefense::UI {

using engine::Entity;
using engine::Image;
using engine::Label;
using engine::UiBuild::AddImage;
using engine::UiBuild::AddLabel;

engine::Button* MakeButton(Entity& parent, const std::string& name, glm::vec2 anchor,
                           glm::vec2 offset, glm::vec2 size, const std::string& text,
                           float fontSize, engine::Color color) {
    Image* bg = AddImage(parent, name, anchor, offset, size, color, "button");
    auto* button = bg->entity().AddComponent<engine::Button>();
    // Must stay the first child added to the background, because ButtonLabel looks for it there.
    Label* l = AddLabel(bg->entity(), name + "Label", {0.5f, 0.5f}, {0, 0}, size, text, fontSize,
                        Theme::kText);
    l->rectTransform()->Stretch();
    l->shadowColor = engine::Color{0, 0, 0, 0.5f};
    return button;
}

// Returns null for a button without children or whose first child carries no label, so callers
// need to test the result.
Label* ButtonLabel(const engine::Button& button) {
    const auto& kids = button.entity().children();
    return kids.empty() ? nullptr : kids.front()->GetComponent<Label>();
}

// ------------------------------------------------------------------ ProgressRow

ProgressRow* ProgressRow::Create(Entity& parent, const std::string& name, glm::vec2 anchor,
                                 glm::vec2 offset, glm::vec2 size, const std::string& caption,
                                 engine::Color fillColor) {
    Entity* row = engine::UiBuild::Rect(parent, name, anchor, offset, size);
    auto* p = row->AddComponent<ProgressRow>();
    // A caption takes three tenths of the width and the bar gets the rest: a row 200 wide splits
    // into 60 and 140. Without a caption the bar takes the full width.
    const float captionWidth = caption.empty() ? 0 : size.x * 0.3f;
    if (!caption.empty()) {
        Label* c = AddLabel(*row, "Caption", {0, 0.5f}, {0, 0}, {captionWidth, size.y}, caption,
                            size.y * 0.6f, Theme::kText);
        c->alignment = engine::TextAnchor::MiddleLeft;
        p->caption = c;
    }
    const glm::vec2 barSize{size.x - captionWidth, size.y};
    Image* track = AddImage(*row, "Track", {1, 0.5f}, {0, 0}, barSize, Theme::kTrack);
    Image* f = AddImage(track->entity(), "Fill", {0.5f, 0.5f}, {0, 0}, barSize, fillColor);
    f->rectTransform()->Stretch(3, 3, 3, 3);
    f->type = Image::Type::Filled;
    f->fillMethod = Image::FillMethod::Horizontal;
    // Starts empty; the first Set or SetFraction gives the bar its length.
    f->fillAmount = 0;
    p->fill = f;
    Label* a = AddLabel(track->entity(), "Amount", {0.5f, 0.5f}, {0, 0}, barSize, "",
                        size.y * 0.55f, Theme::kText);
    a->rectTransform()->Stretch();
    a->shadowColor = engine::Color{0, 0, 0, 0.6f};
    p->amount = a;
    return p;
}

// The clamp keeps an overfull amount from exceeding a full bar, while the text written by Set
// still shows the real numbers.
void ProgressRow::SetFraction(float f) {
    if (!(f >= 0)) f = 0;  // not a number too
    if (f > 1) f = 1;
    if (Image* img = fill.get()) img->fillAmount = f;
}

float ProgressRow::fraction() const {
    const Image* img = fill.get();
    return img ? img->fillAmount : 0.0f;
}

// 30 of 120 fills a quarter and reads "30/120". Amounts are rounded to whole numbers for the text
// only, so the bar still moves by fractions.
void ProgressRow::Set(double have, double need) {
    // Nothing left to reach reads as done, never as a division by nothing.
    SetFraction(need > 0 ? static_cast<float>(have / need) : 1.0f);
    if (Label* a = amount.get())
        a->text = FormatCount(std::llround(have)) + "/" + FormatCount(std::llround(need));
}

// ------------------------------------------------------------------ RewardLine

RewardLine* RewardLine::Create(Entity& parent, const std::string& name, glm::vec2 anchor,
                               glm::vec2 offset, glm::vec2 size) {
    Entity* row = engine::UiBuild::Rect(parent, name, anchor, offset, size);
    auto* r = row->AddComponent<RewardLine>();
    r->icon = AddImage(*row, "Icon", {0, 0.5f}, {0, 0}, {size.y, size.y}, engine::Color{1, 1, 1, 1});
    // The icon is a square as high as the row, and 10 units are kept free beside it: a 200 by 40
    // row leaves 150 for the text.
    Label* t = AddLabel(*row, "Text", {1, 0.5f}, {0, 0}, {size.x - size.y - 10, size.y}, "",
                        size.y * 0.5f, Theme::kText);
    t->alignment = engine::TextAnchor::MiddleLeft;
    r->text = t;
    return r;
}

void RewardLine::Set(const std::string& sprite, const std::string& name, long long amount) {
    // An empty sprite name keeps the picture already there, so a reused line can show the previous
    // reward's icon unless a name is passed.
    if (Image* i = icon.get(); i && !sprite.empty()) i->SetSprite(sprite);
    if (Label* t = text.get()) t->text = name + " ×" + FormatCount(amount);
}

// ------------------------------------------------------------------ StarRow

StarRow* StarRow::Create(Entity& parent, const std::string& name, glm::vec2 anchor,
                         glm::vec2 offset, int count, float starSize) {
    count = std::max(0, count);
    const float gap = starSize * 0.2f;
    // Gaps lie between stars, one fewer than the stars: three of size 50 need 3 x 50 + 2 x 10 =
    // 170. The inner max keeps a count of zero from giving a negative width.
    const glm::vec2 size{count * starSize + std::max(0, count - 1) * gap, starSize};
    Entity* row = engine::UiBuild::Rect(parent, name, anchor, offset, size);
    auto* s = row->AddComponent<StarRow>();
    for (int i = 0; i < count; ++i) {
        Image* img = AddImage(*row, "Star" + std::to_string(i), {0, 0.5f},
                              {i * (starSize + gap), 0}, {starSize, starSize}, s->emptyColor,
                              "star");
        s->starImages.emplace_back(img);
    }
    // Called once the images exist, so that m_Shown and the colours agree from the start.
    s->SetStars(0);
    return s;
}

// Repaints the whole row, so the number may go down as well as up. Out-of-range requests are
// clamped: 5 on a row of three lights three.
void StarRow::SetStars(int stars) {
    const int n = static_cast<int>(starImages.size());
    m_Shown = std::clamp(stars, 0, n);
    for (int i = 0; i < n; ++i)
        if (Image* img = starImages[static_cast<size_t>(i)].get())
            img->color = i < m_Shown ? achievedColor : emptyColor;
}

// ------------------------------------------------------------------ CurrencyReadout

CurrencyReadout* CurrencyReadout::Create(Entity& parent, const std::string& name,
                                         glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                                         const std::string& sprite) {
    Image* bg = AddImage(parent, name, anchor, offset, size, Theme::kTrack, "panel");
    auto* r = bg->entity().AddComponent<CurrencyReadout>();
    const float iconSize = size.y * 0.8f;
    r->icon = AddImage(bg->entity(), "Icon", {0, 0.5f}, {size.y * 0.1f, 0}, {iconSize, iconSize},
                       engine::Color{1, 1, 1, 1}, sprite);
    Label* a = AddLabel(bg->entity(), "Amount", {1, 0.5f}, {-size.y * 0.15f, 0},
                        {size.x - iconSize - size.y * 0.35f, size.y}, "0", size.y * 0.55f,
                        Theme::kText);
    a->alignment = engine::TextAnchor::MiddleRight;
    a->shadowColor = engine::Color{0, 0, 0, 0.6f};
    r->amount = a;
    return r;
}

void CurrencyReadout::Set(long long value) {
    // Skips rebuilding the text for an unchanged value, which makes frequent calls cheap. m_Set
    // lets the first call through even if it matches the initial m_Value. Changing compact alone
    // does not refresh the text; that waits for a different value.
    if (m_Set && value == m_Value) return;
    m_Set = true;
    m_Value = value;
    if (Label* a = amount.get()) a->text = compact ? FormatCount(value) : std::to_string(value);
}

// ------------------------------------------------------------------ ItemList

void ItemList::Resize(int count) {
    count = std::max(0, count);
    // Destroyed entries go first, or they would count towards the size and leave holes. Later
    // entries move down, so an index held from before may now mean another entry.
    std::erase_if(m_Entries, [](const engine::Ref<Entity>& e) { return !e; });
    while (static_cast<int>(m_Entries.size()) < count && factory) {
        Entity* e = factory(entity(), static_cast<int>(m_Entries.size()));
        // Stops on a failed build, since the size would not grow and the loop would never end.
        if (!e) break;
        m_Entries.emplace_back(e);
    }
    // May be less than requested when there is no factory or it gave up, so m_Count tells what can
    // really be read.
    m_Count = std::min(count, static_cast<int>(m_Entries.size()));
    for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i)
        if (Entity* e = m_Entries[static_cast<size_t>(i)].get()) e->SetActive(i < m_Count);
}

// Hidden spares lie past m_Count and read as null, just like an index outside the pool.
Entity* ItemList::Get(int index) const {
    if (index < 0 || index >= m_Count) return nullptr;
    return m_Entries[static_cast<size_t>(index)].get();
}

// ------------------------------------------------------------------ Modal

namespace {
// In the order they were shown; references, so a destroyed dialog simply drops out.
std::vector<engine::Ref<Modal>>& ShownModals() {
    static std::vector<engine::Ref<Modal>> shown;
    return shown;
}
void Forget(const Modal* modal) {
    // Clears out dead references along the way, so the list doesn't grow with destroyed dialogs.
    std::erase_if(ShownModals(), [&](const engine::Ref<Modal>& r) { return !r || r.get() == modal; });
}
}  // namespace

// Trims the shared list as it looks. Hidden dialogs deeper down stay until they reach the end,
// which is harmless as the search stops at the first shown one.
Modal* Modal::Topmost() {
    auto& shown = ShownModals();
    while (!shown.empty() && (!shown.back() || !shown.back()->isShown())) shown.pop_back();
    return shown.empty() ? nullptr : shown.back().get();
}

// Looks the group up on first need, so the methods that use it don't depend on an earlier setup
// call. A modal without a group still opens and closes; interactivity is simply not switched.
void Modal::LazyLoad() {
    if (!canvasGroup) canvasGroup = GetComponent<engine::UiGroup>();
}

void Modal::Show() {
    LazyLoad();
    entity().SetActive(true);
    // Needed on reopening, because CloseModal left the group non-interactable.
    EnableInteractivity();
    // OnActivate may already have taken the hold during SetActive; the held() test keeps it to
    // one.
    if (pausesGame && !m_Pause.held() && engine::Engine::exists())
        m_Pause = engine::Engine::instance().HoldPause();
}

void Modal::CloseModal() {
    // Read before the entity is switched off, so closing a modal that is already hidden raises no
    // second event.
    const bool wasShown = entity().activeSelf();
    DisableInteractivity();
    entity().SetActive(false);
    m_Pause.Reset();
    // Raised last, when the dialog is inactive and its own pause hold is released, so listeners
    // can open another dialog or resume play from a settled state.
    if (wasShown) closed.Raise();
}

void Modal::EnableInteractivity() {
    LazyLoad();
    if (engine::UiGroup* g = canvasGroup.get()) g->interactable = true;
}

void Modal::DisableInteractivity() {
    LazyLoad();
    if (engine::UiGroup* g = canvasGroup.get()) g->interactable = false;
}

// Takes the pause here too, for a dialog activated without going through Show.
void Modal::OnActivate() {
    if (pausesGame && !m_Pause.held() && engine::Engine::exists())
        m_Pause = engine::Engine::instance().HoldPause();
    // Removing before appending moves a reactivated dialog to the end, where Topmost looks, and
    // prevents a duplicate.
    Forget(this);
    ShownModals().emplace_back(this);
}

void Modal::OnDeactivate() {
    // Hidden by any road (a parent switched off, a scene unloaded): the game must not stay
    // paused behind it.
    m_Pause.Reset();
    Forget(this);
}

}  // namespace TowerDefense::UI
