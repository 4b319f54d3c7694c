/*
 * Converts between world space and screen pixels for a camera that looks along its local +Z, and
 * finds the main camera. Both conversions pass through coordinates that run from -1 to 1 across
 * pixelRect_. Awake enters the camera in a static list of weak handles, which main() searches in
 * order.
 */
#include "engine/core/camera.h"

#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {
namespace {

// Cameras in the order they were first activated; dead handles are pruned on lookup.
std::vector<Handle<Camera>>& Cameras() {
    static std::vector<Handle<Camera>> cameras;
    return cameras;
}

}  // namespace

Camera* Camera::main() {
    auto& cameras = Cameras();
    // Pruning first means get() in the loop below cannot return null.
    std::erase_if(cameras, [](const Handle<Camera>& h) { return !h; });
    for (const auto& handle : cameras) {
        Camera* camera = handle.get();
        if (camera->isActiveAndEnabled() && camera->gameObject().CompareTag("MainCamera"))
            return camera;
    }
    return nullptr;
}

void Camera::Awake() {
    Cameras().emplace_back(this);
}

float Camera::aspect() const {
    return pixelRect_.height > 0.0f ? pixelRect_.width / pixelRect_.height : 1.0f;
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPixel) const {
    // With x 0 and width 800, pixel 600 gives 2 * 600 / 800 - 1 = 0.5; an empty rect gives 0, the
    // centre.
    const float nx =
        pixelRect_.width > 0.0f ? 2.0f * (screenPixel.x - pixelRect_.x) / pixelRect_.width - 1.0f : 0.0f;
    const float ny =
        pixelRect_.height > 0.0f ? 2.0f * (screenPixel.y - pixelRect_.y) / pixelRect_.height - 1.0f : 0.0f;
    glm::vec3 origin;
    glm::vec3 direction;
    if (orthographic_) {
        origin = {nx * orthographicSize_ * aspect(), ny * orthographicSize_, near_};
        direction = {0.0f, 0.0f, 1.0f};
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
        direction = {nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
        // While z is still 1, scaling by near_ puts the origin on the near plane; after
        // normalizing, it would fall short for off-centre pixels.
        origin = direction * near_;
        direction = glm::normalize(direction);
    }
    const Transform& t = transform();
    const glm::quat rotation = t.rotation();
    return {t.position() + rotation * origin, rotation * direction};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const Transform& t = transform();
    const glm::vec3 view = glm::inverse(t.rotation()) * (world - t.position());
    float nx;
    float ny;
    if (orthographic_) {
        nx = view.x / (orthographicSize_ * aspect());
        ny = view.y / orthographicSize_;
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
        nx = view.x / (view.z * tanHalf * aspect());
        ny = view.y / (view.z * tanHalf);
    }
    // The returned z is the depth along the camera's axis in world units, not a 0 to 1 depth.
    return {pixelRect_.x + (nx + 1.0f) * 0.5f * pixelRect_.width,
            pixelRect_.y + (ny + 1.0f) * 0.5f * pixelRect_.height, view.z};
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Built from position and rotation alone, so the transform's scale does not affect the view.
    return glm::inverse(glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()));
}

glm::mat4 Camera::projectionMatrix() const {
    if (orthographic_) {
        // orthographicSize_ is half the view's height: size 5 at aspect 2 shows 20 by 10 units.
        const float halfWidth = orthographicSize_ * aspect();
        return glm::orthoLH_NO(-halfWidth, halfWidth, -orthographicSize_, orthographicSize_, near_, far_);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView_), aspect(), near_, far_);
}

}  // namespace engine
