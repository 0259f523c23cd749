#include "platform/render/effects.h"

#include <cmath>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/screen.h"
#include "tests/support/fixture.h"

using namespace engine;

namespace {

class EffectsTest : public mergetd::test::EngineTest {};

TEST_F(EffectsTest, ParticleSystemPlaysStopsAndClears) {
    auto* ps = engine->CreateEntity("fx")->AddComponent<ParticleSystem>();
    ps->rateOverTime = 60;
    ps->startLifetime = 0.5f;
    RunSeconds(0.25);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->isEmitting());
    // 60 a second for 0.25 s gives 15, and none has reached its 0.5 s lifetime yet. The margin of
    // 2 allows for where the frames fall.
    EXPECT_NEAR(ps->particleCount(), 15, 2);
    // Emission off: no new particles, the old ones die out; still playing.
    ps->emissionEnabled = false;
    // Longer than the 0.5 s lifetime, so even a particle born in the last emitting frame is gone.
    RunSeconds(0.7);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
    ps->emissionEnabled = true;
    RunSeconds(0.2);
    EXPECT_GT(ps->particleCount(), 0);
    // Stop lets the live particles finish, then the system stops playing.
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    // The count right after Stop is the ceiling: later frames may only lower it.
    const int left = ps->particleCount();
    RunFrames(1);
    EXPECT_LE(ps->particleCount(), left);
    RunSeconds(0.7);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    RunSeconds(0.1);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    // With true passed, playing ends within the call; no frame has to run first, unlike the plain
    // Stop above.
    ps->Stop(true);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(EffectsTest, BurstsOfAOneShotSystemFireOnceAndRespectTheCap) {
    // The system is configured inside the template, so its settings are in place before the first
    // frame runs and the burst at time 0 isn't missed.
    Template t("burst", [](Entity& e) {
        auto* ps = e.AddComponent<ParticleSystem>();
        ps->loop = false;
        ps->duration = 0.5f;
        ps->rateOverTime = 0;
        ps->maxParticles = 25;
        ps->startLifetime = 5;
        // Each entry is a time and a count. The first leaves 10 alive, and the cap of 25 then
        // leaves room for 15 of the 30 due at 0.3 s. The 5 s lifetime outlasts the test, so no
        // deaths free more room.
        ps->bursts = {{0.0f, 10}, {0.3f, 30}};
    });
    auto* ps = engine->Instantiate(t)->GetComponent<ParticleSystem>();
    RunFrames(1);
    EXPECT_EQ(ps->particleCount(), 10);
    RunSeconds(1.0);
    EXPECT_EQ(ps->particleCount(), 25);  // the second burst is capped
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // until its particles are gone
}

TEST_F(EffectsTest, TrailKeepsRecentPointsOnly) {
    Entity* e = engine->CreateEntity("shot");
    auto* trail = e->AddComponent<TrailRenderer>();
    trail->time = 0.25f;
    // The entity moves every frame so that each one can add a point. At 60 frames a second, a 0.25
    // s trail holds about 15 of the 60 positions.
    for (int i = 0; i < 60; ++i) {
        e->transform().Translate({0.1f, 0, 0});
        RunFrames(1);
    }
    EXPECT_NEAR(static_cast<float>(trail->points().size()), 15, 2);
    // With no new points, the remaining ones age out within 0.25 s, which the 0.3 s run covers.
    trail->emitting = false;
    RunSeconds(0.3);
    EXPECT_TRUE(trail->points().empty());
}

// Builds a three-state controller: Idle goes to Open on a trigger unless locked, and Open goes to
// Back when its clip has played through. The clips are shared pointers, so the controller keeps
// them alive after this function returns.
std::shared_ptr<AnimatorController> DoorController() {
    auto open = std::make_shared<AnimationClip>();
    open->name = "Open";
    open->length = 0.5f;
    open->position = {{0, {0, 0, 0}}, {0.5f, {0, 2, 0}}};
    open->events = {{0.5f, "Opened"}};
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    idle->length = 1;
    idle->loop = true;
    auto c = std::make_shared<AnimatorController>();
    c->parameters = {{"open", AnimatorController::ParamType::Trigger, 0},
                     {"locked", AnimatorController::ParamType::Bool, 0}};
    // Back reuses the idle clip under its own state name, which lets the test tell having left
    // Open from never having entered it.
    c->states = {{"Idle", idle, 1}, {"Open", open, 1}, {"Back", idle, 1}};
    using Cond = AnimatorController::Condition;
    // The first transition needs both conditions at once and ignores exit time. The second has no
    // conditions and waits for exit time 1.0, a fraction of the clip, so it fires after the full
    // 0.5 s.
    c->transitions = {
        {"Idle", "Open", {{"open", Cond::Mode::If, 0}, {"locked", Cond::Mode::IfNot, 0}}, false, 1},
        {"Open", "Back", {}, true, 1.0f},
    };
    return c;
}

TEST_F(EffectsTest, AnimatorFollowsTriggersBoolsAndExitTimes) {
    Entity* e = engine->CreateEntity("door");
    e->transform().SetLocalPosition({5, 0, 0});
    auto* anim = e->AddComponent<Animator>();
    anim->controller = DoorController();
    std::vector<std::string> events;
    auto sub1 =
        anim->onAnimationEvent.Subscribe([&](const std::string& n) { events.push_back(n); });
    RunFrames(2);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->SetBool("locked", true);
    anim->SetTrigger("open");
    RunFrames(3);
    EXPECT_EQ(anim->currentStateName(), "Idle");  // the trigger waits while locked
    // The trigger isn't set again: the one raised while locked must still be pending, or the door
    // would stay in Idle.
    anim->SetBool("locked", false);
    RunFrames(1);
    EXPECT_EQ(anim->currentStateName(), "Open");
    RunSeconds(0.25);
    EXPECT_NEAR(e->transform().localPosition().y, 1.0f, 0.1f);  // half way up from rest
    // The clip's keys have x at 0, so keeping 5 shows that they are added to the rest position and
    // don't replace it.
    EXPECT_EQ(e->transform().localPosition().x, 5.0f);
    // 0.25 s plus 0.4 s passes the clip's 0.5 s end, so both the event at that time and the exit
    // transition must have happened, the event exactly once.
    RunSeconds(0.4);
    EXPECT_EQ(events, (std::vector<std::string>{"Opened"}));
    EXPECT_EQ(anim->currentStateName(), "Back");  // left on its exit time
    EXPECT_FALSE(anim->Play("Missing"));
    // The second argument is a fraction of the clip, not seconds: 0.5 of a 0.5 s clip starts at
    // 0.25 s.
    EXPECT_TRUE(anim->Play("Open", 0.5f));
    EXPECT_NEAR(anim->playbackTime(), 0.25f, 1e-5f);
    anim->SetTrigger("nonexistent");  // logged, harmless
    EXPECT_TRUE(log->Contains("nonexistent"));
}

TEST_F(EffectsTest, AnimationPlayerPlaysNamedClipsToTheirEnd) {
    auto show = std::make_shared<AnimationClip>();
    show->name = "Show";
    show->length = 0.3f;
    show->scale = {{0, {0, 0, 0}}, {0.3f, {1, 1, 1}}};
    show->events = {{0.3f, "ShowEnd"}};
    Entity* e = engine->CreateEntity("panel");
    auto* player = e->AddComponent<AnimationPlayer>();
    // Turned off so that nothing plays before the explicit calls below.
    player->playAutomatically = false;
    player->AddClip(show);
    std::vector<std::string> events;
    auto sub2 =
        player->onAnimationEvent.Subscribe([&](const std::string& n) { events.push_back(n); });
    EXPECT_FALSE(player->Play("Hide"));
    EXPECT_TRUE(player->Play("Show"));
    EXPECT_TRUE(player->IsPlaying("Show"));
    // No frame has run since Play, so Play itself must apply the first key; otherwise the panel
    // would show at full size for a moment.
    EXPECT_EQ(e->transform().localScale(), glm::vec3(0.0f));
    // Runs past the 0.3 s clip. A clip that doesn't loop stops there and leaves its last key
    // applied, so the scale stays at 1.
    RunSeconds(0.5);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(e->transform().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(events, (std::vector<std::string>{"ShowEnd"}));
}

TEST_F(EffectsTest, WorldIsDrawnFarToNearOverFlatLayers) {
    Screen::SetSize(540, 960);
    Entity* cam = engine->CreateEntity("cam");
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 10, -10});
    cam->transform().LookAt({0, 0, 0});
    auto add = [&](const char* name, ShapePrimitive p, glm::vec3 at, Color c) {
        Entity* e = engine->CreateEntity(name);
        e->transform().SetPosition(at);
        auto* s = e->AddComponent<ShapeRenderer>();
        s->primitive = p;
        s->color = c;
        return s;
    };
    // Added near first, so insertion order alone would fail. From the camera, the near box is
    // about 12.4 away, the ground's centre 14.1 and the far box 16.1. Sorting by distance alone
    // would therefore put the ground between the boxes, and it must come before both.
    add("near", ShapePrimitive::Box, {0, 0.5f, -2}, Color{1, 0, 0, 1});
    add("far", ShapePrimitive::Box, {0, 0.5f, 3}, Color{0, 0, 1, 1});
    add("ground", ShapePrimitive::Quad, {0, 0, 0}, Color{0, 1, 0, 1})->size = {40, 1, 40};
    FrameRenderer r;
    DrawList list;
    BuiltinFont font;
    r.Build(list, font, nullptr);
    ASSERT_FALSE(list.vertices().empty());
    // The first triangles are the ground, then the far box, the near box last; the ground
    // reaching behind the camera is clipped at the near plane, not dropped.
    // The position in the list of the first triangle of that colour.
    auto firstIndexOf = [&](uint8_t r8, uint8_t g8, uint8_t b8) {
        // Counts indices across all commands, not triangles; callers compare only the order, so
        // the unit doesn't matter.
        int n = 0;
        for (const DrawCommand& c : list.commands()) {
            for (int i = 0; i < c.indexCount; ++i, ++n) {
                const int idx =
                    c.firstVertex + list.indices()[static_cast<size_t>(c.firstIndex + i)];
                const DrawVertex& v = list.vertices()[static_cast<size_t>(idx)];
                // Compares just which channels are nonzero, so shading that darkens a face doesn't
                // hide its colour.
                if ((v.r > 0) == (r8 > 0) && (v.g > 0) == (g8 > 0) && (v.b > 0) == (b8 > 0))
                    return n;
            }
        }
        return -1;
    };
    const int ground = firstIndexOf(0, 1, 0), far = firstIndexOf(0, 0, 1),
              near = firstIndexOf(1, 0, 0);
    // The search returns -1 when a colour is absent. Requiring the ground at 0 or later, with each
    // box after it, also proves that both boxes were drawn.
    ASSERT_GE(ground, 0);
    EXPECT_LT(ground, far);
    EXPECT_LT(far, near);
}

// The flat layers' key stays the same while only things over them move, even when flat
// layers tie on distance (discs side by side across the view) and the moving things reorder
// the list around them: a key that changed would redraw the kept layer every frame.
TEST_F(EffectsTest, FlatLayerKeyStaysWhileOnlyThingsOverItMove) {
    Screen::SetSize(540, 960);
    Entity* cam = engine->CreateEntity("cam");
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 20, -15});
    cam->transform().LookAt({0, 0, 0});
    auto add = [&](ShapePrimitive p, glm::vec3 at, glm::vec3 size) {
        Entity* e = engine->CreateEntity("shape");
        e->transform().SetPosition(at);
        auto* s = e->AddComponent<ShapeRenderer>();
        s->primitive = p;
        s->size = size;
        return e;
    };
    add(ShapePrimitive::Quad, {0, 0, 0}, {30, 1, 30});
    // The integer division i / 2 gives rows at z 0, 3 and 6: i = 2 lands at (6, 3) and i = 3 at
    // (-6, 3).
    for (int i = 0; i < 6; ++i)  // pairs at the same distance, mirrored across the view
        add(ShapePrimitive::Disc, {(i % 2 ? -6.0f : 6.0f), 0.02f, 3.0f * static_cast<float>(i / 2)},
            {2, 1, 2});
    std::vector<Entity*> movers;
    for (int i = 0; i < 60; ++i)
        movers.push_back(add(ShapePrimitive::Box, {0, 0.5f, 0}, {0.5f, 1, 0.5f}));
    FrameRenderer r;
    DrawList list;
    list.keepStaticLayer = true;
    BuiltinFont font;
    std::vector<uint64_t> keys;
    for (int frame = 0; frame < 12; ++frame) {
        for (size_t i = 0; i < movers.size(); ++i) {
            // The remainder applies to i * 53 only. Mover 2 in frame 1 gets 37 + 106 % 97 = 46.
            // The positions look scattered but are the same on every run, and stay within 12 units
            // on x and z.
            const float t = static_cast<float>(frame * 37 + i * 53 % 97);
            movers[i]->transform().SetPosition({std::sin(t) * 12, 0.5f, std::cos(t * 1.3f) * 12});
        }
        r.Build(list, font, nullptr);
        // Equal keys would prove nothing if no flat layer had been kept.
        ASSERT_GT(list.staticLayerEnd(), 0u);
        keys.push_back(list.staticLayerKey());
    }
    for (uint64_t k : keys) EXPECT_EQ(k, keys.front());
}

// Glyphs as solid boxes one advance wide and one ascent tall, so drawn text has a known extent.
class BoxFont final : public IFont {
public:
    float Advance(char32_t, float size) const override { return size * 0.5f; }
    float Ascent(float size) const override { return size * 0.8f; }
    float Descent(float size) const override { return size * 0.2f; }
    // Ignores the character, so every glyph is the same box: at 20 px, 10 wide and 16 tall. The
    // result points at one member that the next call overwrites, so a caller must finish with a
    // glyph before asking for another.
    const GlyphImage* Glyph(char32_t, int px) override {
        m_Image = GlyphImage{};
        m_Image.texture = 1;
        m_Image.u1 = m_Image.v1 = 1;
        m_Image.width = static_cast<float>(px) * 0.5f;
        m_Image.height = static_cast<float>(px) * 0.8f;
        m_Image.top = m_Image.height;
        return &m_Image;
    }
    std::string name() const override { return "boxes"; }

private:
    GlyphImage m_Image;
};

TEST_F(EffectsTest, WorldLabelIsCentredOnItsPoint) {
    Screen::SetSize(540, 960);
    Entity* cam = engine->CreateEntity("cam");
    Camera* camera = cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 10, -10});
    cam->transform().LookAt({0, 0, 0});
    auto* label = engine->CreateEntity("label")->AddComponent<WorldLabel>();
    // With no offset, the label's point is the entity's position at the origin, which the camera
    // looks at.
    label->offset = {0, 0, 0};
    label->color = Color{1, 1, 1, 1};
    FrameRenderer r;
    DrawList list;
    BoxFont font;
    const glm::vec3 at = camera->WorldToScreenPoint({0, 0, 0});
    // A short line, a long one, and two lines of unequal length, so that centring can't depend on
    // one particular width.
    for (const char* text : {"AB", "ABCDEF", "AB\nABCD"}) {
        label->text = text;
        r.Build(list, font, nullptr);
        ASSERT_FALSE(list.images().empty()) << text;
        // The bounds start inside out, so the first image sets all four.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const DrawImage& img : list.images()) {
            x0 = std::min(x0, img.dst.x);
            x1 = std::max(x1, img.dst.x + img.dst.w);
            y0 = std::min(y0, img.dst.y);
            y1 = std::max(y1, img.dst.y + img.dst.h);
        }
        // The shadow sits a pixel off; the text's extent straddles the point either way.
        const float topDownY = 960.0f - at.y;
        // The screen point's y grows upward while image rectangles grow downward, hence the flip
        // above. The tolerance of 2 px takes in the shadow and rounding.
        EXPECT_NEAR((x0 + x1) * 0.5f, at.x, 2.0f) << text;
        EXPECT_LT(y0, topDownY) << text;
        EXPECT_GT(y1, topDownY) << text;
    }
}

}  // namespace
