#pragma once

#include <glm/glm.hpp>
#include <string>

/// A pin as its level file draws it, in the level's plane: the bar "Body" and its tap target "Tap".
struct PinShape {
    /// The pin object's name.
    std::string name;
    /// Centre of the bar, world units.
    glm::vec2 middle{0.0f};
    /// Unit direction of the slide: the pin's local +X.
    glm::vec2 axis{1.0f, 0.0f};
    /// Length, thickness and depth of the drawn bar, world units.
    glm::vec3 body{0.0f};
    /// Length, height and depth of the tap target, world units; it is centred on the bar.
    glm::vec3 tap{0.0f};
};

/// How close a tap's ray comes to a pin's drawn bar; less is closer.
struct PinReach {
    /// The ray passes through the bar: the bar is drawn under the tap.
    bool through = false;
    /// Through: how far along the ray it enters the bar. Otherwise: how far from the bar the ray crosses the
    /// bar's front face, world units.
    float distance = 0.0f;
    /// Through: how far inside the outline of the face it enters by, world units. Where two bars are drawn
    /// over each other their front faces are met at the same distance; the tap is more on the deeper one.
    float depth = 0.0f;

    bool operator<(const PinReach& other) const {
        if (through != other.through)
            return through;
        if (distance != other.distance)
            return distance < other.distance;
        return depth > other.depth;
    }
};

/// How close a ray comes to a bar of half extents `half` centred on the origin, the ray given in the bar's
/// frame (length along X, thickness along Y, depth along Z, the camera on the -Z side).
PinReach ReachOfBar(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& half);
