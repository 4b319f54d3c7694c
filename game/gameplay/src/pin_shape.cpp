/*
 * Tests a ray against a box centred on the origin and returns either the hit or how far the ray
 * missed.
 */
#include "game/gameplay/pin_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

PinReach ReachOfBar(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& half) {
    // Slabs: the ray is inside the box between the last entry and the first exit over the three axes.
    float enter = 0.0f;
    float exit = std::numeric_limits<float>::max();
    bool through = true;
    for (int a = 0; a < 3 && through; ++a) {
        // A ray parallel to this slab never crosses its planes, so the origin alone decides, and
        // the division by a near-zero direction is avoided.
        if (std::fabs(direction[a]) < 1e-9f) {
            through = std::fabs(origin[a]) <= half[a];
            continue;
        }
        const float t1 = (-half[a] - origin[a]) / direction[a];
        const float t2 = (half[a] - origin[a]) / direction[a];
        enter = std::max(enter, std::min(t1, t2));
        exit = std::min(exit, std::max(t1, t2));
        through = enter <= exit;
    }
    if (through) {
        const glm::vec3 entry = origin + direction * enter;
        // The third value is the margin from the entry point to the nearest x or y edge: half
        // sizes 2 and 1 with entry (0.5, 0.25) give min(1.5, 0.75) = 0.75.
        return {true, enter, std::min(half.x - std::fabs(entry.x), half.y - std::fabs(entry.y))};
    }
    if (std::fabs(direction.z) < 1e-9f)
        return {false, std::numeric_limits<float>::max()};
    // A miss is measured in the plane z = -half.z: with half sizes of 1, crossing it at (4, 5) is
    // (3, 4) outside, so 5.
    const glm::vec3 face = origin + direction * ((-half.z - origin.z) / direction.z);
    const glm::vec2 outside = glm::max(glm::abs(glm::vec2(face)) - glm::vec2(half), glm::vec2(0.0f));
    return {false, glm::length(outside)};
}
