#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

/// A half-line in world units: an origin and a unit direction.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    /// The point `distance` world units along the ray.
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// A rectangle of screen pixels; the origin is the bottom-left corner of the screen, y grows upwards.
struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1080.0f;
    float height = 1920.0f;
};

/// A view into the world. It looks along its transform's +Z with its +Y up, so +X is to the right on
/// screen; the transform's scale is ignored. Screen points are pixels of `pixelRect`'s screen, origin at
/// the bottom-left corner.
class Camera : public ComponentOf<Camera> {
  public:
    /// The first active and enabled camera tagged "MainCamera", in the order cameras were first activated.
    static Camera* main();

    /// Orthographic (parallel rays) rather than perspective.
    bool orthographic() const { return orthographic_; }
    void orthographic(bool value) { orthographic_ = value; }
    /// Vertical field of view of a perspective camera, degrees.
    float fieldOfView() const { return fieldOfView_; }
    void fieldOfView(float degrees) { fieldOfView_ = degrees; }
    /// Half the view height of an orthographic camera, world units.
    float orthographicSize() const { return orthographicSize_; }
    void orthographicSize(float size) { orthographicSize_ = size; }
    /// Distance of the near clipping plane along the view axis, world units.
    float nearClipPlane() const { return near_; }
    void nearClipPlane(float distance) { near_ = distance; }
    /// Distance of the far clipping plane along the view axis, world units.
    float farClipPlane() const { return far_; }
    void farClipPlane(float distance) { far_ = distance; }
    /// The pixels the camera draws into (default: the 1080 x 1920 portrait reference screen).
    const PixelRect& pixelRect() const { return pixelRect_; }
    void pixelRect(const PixelRect& rect) { pixelRect_ = rect; }
    /// Width over height of the pixel rectangle.
    float aspect() const;

    /// The ray from the near plane through a screen pixel, in world units.
    Ray ScreenPointToRay(glm::vec2 screenPixel) const;
    /// A world point's screen pixel (x, y) and its depth along the view axis (z, world units).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    /// World to view space; view space looks along +Z with +Y up.
    glm::mat4 worldToCameraMatrix() const;
    /// View space to clip space, OpenGL depth range (-1 to 1).
    glm::mat4 projectionMatrix() const;

    /// Joins the cameras that main() looks through.
    void Awake() override;

  private:
    bool orthographic_ = false;
    float fieldOfView_ = 60.0f;
    float orthographicSize_ = 5.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    PixelRect pixelRect_;
};

}  // namespace engine
