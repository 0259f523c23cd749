/*
 * Keeps the list of active cameras and converts points between the world, camera space and screen
 * pixels. Activation adds a camera to the shared list, deactivation takes it out, and main()
 * searches that list in order. Each conversion builds a fresh View from the transform, screen size
 * and lens fields, so a change to any of them shows in the next call with nothing to invalidate.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/screen.h"

namespace engine {

namespace {
std::vector<Ref<Camera>>& ActiveCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
}  // namespace

void Camera::OnActivate() {
    ActiveCameras().emplace_back(this);
}

void Camera::OnDeactivate() {
    auto& list = ActiveCameras();
    // Empty references are swept out in the same pass.
    std::erase_if(list, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

// Activation order decides between several marked cameras. The result is null when no camera is
// active and enabled, so callers must check it.
Camera* Camera::main() {
    Camera* fallback = nullptr;
    for (const Ref<Camera>& ref : ActiveCameras()) {
        Camera* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (c->isMain) return c;
        if (!fallback) fallback = c;
    }
    return fallback;
}

int Camera::pixelWidth() const {
    return Screen::width();
}
int Camera::pixelHeight() const {
    return Screen::height();
}
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Camera::View Camera::view() const {
    View v;
    v.position = transform().position();
    v.inverseRotation = glm::inverse(transform().rotation());
    v.halfWidth = pixelWidth() * 0.5f;
    v.halfHeight = pixelHeight() * 0.5f;
    // Half the screen height must span half the field of view: 1080 pixels at 60 degrees give 540
    // / tan(30) = about 935.
    v.focal = v.halfHeight / std::tan(glm::radians(fieldOfView) * 0.5f);
    v.nearPlane = nearClipPlane;
    v.farPlane = farClipPlane;
    return v;
}

glm::vec3 Camera::WorldToCameraSpace(const glm::vec3& world) const {
    return view().ToCamera(world);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const View v = view();
    const glm::vec3 c = v.ToCamera(world);
    // Project divides by z, so a point level with the camera gets the screen centre and depth 0
    // instead.
    if (std::abs(c.z) < 1e-6f) return glm::vec3(v.halfWidth, v.halfHeight, 0.0f);
    const glm::vec2 p = v.Project(c);
    return glm::vec3(p, c.z);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const View v = view();
    // Solves Project for x and y at the given depth; a depth of 0 therefore gives the camera
    // position whatever the pixel.
    const glm::vec3 cam((screen.x - v.halfWidth) * screen.z / v.focal,
                        (screen.y - v.halfHeight) * screen.z / v.focal, screen.z);
    return v.position + glm::inverse(v.inverseRotation) * cam;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    const View v = view();
    // Left at z = 1 rather than unit length, so that scaling it by nearClipPlane below lands on
    // the near plane at every pixel, not only the central one.
    const glm::vec3 dirCam((screen.x - v.halfWidth) / v.focal, (screen.y - v.halfHeight) / v.focal,
                           1.0f);
    const glm::quat rot = transform().rotation();
    Ray r;
    r.direction = glm::normalize(rot * dirCam);
    // Rays start on the near plane, as picking rays usually do.
    r.origin = v.position + rot * (dirCam * nearClipPlane);
    return r;
}

}  // namespace engine
