#pragma once
// The world both drawing benchmarks put under their interface: the camera, the ground, a
// winding road with round nodes at its bends, and agents as bodies with heads and health bars.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "content/Presentation.h"
#include "platform/core/engine.h"
#include "platform/core/entity.h"
#include "platform/core/render_data.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"

namespace bench {

inline const glm::vec3 kRoad[] = {{-10, 0, 18}, {8, 0, 18}, {8, 0, 8},   {-8, 0, 8},
                                  {-8, 0, -2},  {8, 0, -2}, {8, 0, -12}, {0, 0, -12}};

// The point at parameter t (0..1, wrapping) along the road.
inline glm::vec3 AlongRoad(float t) {
    const float segs = static_cast<float>(std::size(kRoad) - 1);
    const float f = std::fmod(t, 1.0f) * segs;
    const int i = std::min(static_cast<int>(f), static_cast<int>(segs) - 1);
    return kRoad[i] + (kRoad[i + 1] - kRoad[i]) * (f - static_cast<float>(i));
}

inline engine::Entity* Shape(engine::Engine& eng, const char* name, engine::ShapePrimitive p,
                             glm::vec3 at, glm::vec3 size, engine::Color c) {
    engine::Entity* e = eng.CreateEntity(name);
    e->transform().SetPosition(at);
    auto* s = e->AddComponent<engine::ShapeRenderer>();
    s->primitive = p;
    s->size = size;
    s->color = c;
    return e;
}

inline void BuildCameraGroundAndRoad(engine::Engine& eng) {
    using engine::ShapePrimitive;
    engine::Entity* cam = eng.CreateEntity("Camera");
    cam->AddComponent<engine::Camera>()->fieldOfView = 50;
    cam->transform().SetPosition({0, 30, -22});
    cam->transform().LookAt({0, 0, 1});
    Shape(eng, "Ground", ShapePrimitive::Quad, {0, 0, 0}, {30, 1, 44}, content::Palette::kGround);
    for (size_t i = 0; i + 1 < std::size(kRoad); ++i) {
        const glm::vec3 a = kRoad[i], b = kRoad[i + 1];
        Shape(eng, "Road", ShapePrimitive::Quad, (a + b) * 0.5f + glm::vec3(0, 0.01f, 0),
              {std::abs(b.x - a.x) + 2.4f, 1, std::abs(b.z - a.z) + 2.4f}, content::Palette::kRoad);
        Shape(eng, "Node", ShapePrimitive::Disc, a + glm::vec3(0, 0.02f, 0), {2.6f, 1, 2.6f},
              content::Palette::kNode);
    }
}

// Agent number i: a body, a head and a health bar filled by its number.
inline engine::Entity* MakeAgent(engine::Engine& eng, int i) {
    engine::Entity* a = Shape(eng, "Agent", engine::ShapePrimitive::Box, {0, 0.5f, 0},
                              {0.8f, 1, 0.8f}, content::Palette::kAgent);
    engine::Entity* head = a->CreateChild("Head");
    head->transform().SetLocalPosition({0, 0.8f, 0});
    auto* s = head->AddComponent<engine::ShapeRenderer>();
    s->primitive = engine::ShapePrimitive::Sphere;
    s->size = glm::vec3(0.6f);
    s->color = content::Palette::kAgentFast;
    auto* bar = a->AddComponent<engine::WorldBar>();
    bar->fill = 0.3f + 0.7f * static_cast<float>(i % 10) / 10.0f;
    bar->width = 26;
    bar->height = 4;
    return a;
}

}  // namespace bench
