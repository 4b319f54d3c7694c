/*
 * Turns properties from content files into physics components. Each registered factory makes a
 * component, fills it through its public setters, so that their clamping applies to content as
 * well, and hands over ownership. Missing properties take the defaults given here, while malformed
 * ones are reported through Fail with a description of what was expected. The helpers at the top
 * read what several colliders share or what needs translating from names.
 */
#include "engine/physics/register_components.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/content/component_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace {

using content::Properties;

constexpr std::array<std::pair<std::string_view, RigidbodyConstraints>, 10> kConstraintNames{{
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
}};

// Starts from no bits and adds those of each listed name, so order and repeats do not matter. For
// example, "FreezePositionZ" (8) and "FreezeRotationX" (16) give 24, and "None" adds nothing to
// the others.
RigidbodyConstraints ReadConstraints(const Properties& p) {
    RigidbodyConstraints result = RigidbodyConstraints::None;
    for (const std::string& name : p.Strings("constraints")) {
        bool known = false;
        for (const auto& [text, bits] : kConstraintNames) {
            if (text == name) {
                result = result | bits;
                known = true;
            }
        }
        // A misspelt name is reported rather than skipped, since skipping it would leave an axis
        // free without notice.
        if (!known)
            p.Fail("constraints", "names of constraints such as \"FreezePositionZ\"");
    }
    return result;
}

void ReadCommon(const Properties& p, Collider& collider) {
    collider.isTrigger(p.Bool("isTrigger", false));
    collider.center(p.Vec3("center", glm::vec3(0.0f)));
    PhysicMaterial material;
    // The shared value is read first and serves as the fallback for both specific ones. With
    // friction 0.3 and staticFriction 0.8, dynamic friction is 0.3 and static friction 0.8. With
    // none of the three given, both get the material's default dynamic friction.
    const float friction = p.Float("friction", material.dynamicFriction);
    material.dynamicFriction = p.Float("dynamicFriction", friction);
    material.staticFriction = p.Float("staticFriction", friction);
    material.bounciness = p.Float("bounciness", material.bounciness);
    collider.material(material);
}

// Translates the axis letter to the index CapsuleCollider::direction takes; a capsule without the
// property stands along Y. The match is case-sensitive, and the function relies on Fail not
// returning.
int ReadDirection(const Properties& p) {
    if (!p.Has("direction"))
        return 1;
    const std::string text = p.String("direction", "");
    if (text == "X")
        return 0;
    if (text == "Y")
        return 1;
    if (text == "Z")
        return 2;
    p.Fail("direction", "\"X\", \"Y\" or \"Z\"");
}

}  // namespace

void RegisterPhysicsComponents() {
    // The new body is in no world yet, so these setters only store values; it enters a world when
    // it is enabled.
    content::RegisterComponent("Rigidbody", [](const Properties& p) {
        auto body = std::make_unique<Rigidbody>();
        body->mass(p.Float("mass", 1.0f));
        body->drag(p.Float("drag", 0.0f));
        body->angularDrag(p.Float("angularDrag", 0.05f));
        body->useGravity(p.Bool("useGravity", true));
        body->isKinematic(p.Bool("isKinematic", false));
        body->constraints(ReadConstraints(p));
        return body;
    });
    content::RegisterComponent("SphereCollider", [](const Properties& p) {
        auto sphere = std::make_unique<SphereCollider>();
        ReadCommon(p, *sphere);
        sphere->radius(p.Float("radius", 0.5f));
        return sphere;
    });
    content::RegisterComponent("BoxCollider", [](const Properties& p) {
        auto box = std::make_unique<BoxCollider>();
        ReadCommon(p, *box);
        box->size(p.Vec3("size", glm::vec3(1.0f)));
        return box;
    });
    content::RegisterComponent("CapsuleCollider", [](const Properties& p) {
        auto capsule = std::make_unique<CapsuleCollider>();
        ReadCommon(p, *capsule);
        capsule->radius(p.Float("radius", 0.5f));
        capsule->height(p.Float("height", 2.0f));
        capsule->direction(ReadDirection(p));
        return capsule;
    });
    content::RegisterComponent("MeshCollider", [](const Properties& p) {
        auto mesh = std::make_unique<MeshCollider>();
        ReadCommon(p, *mesh);
        mesh->convex(p.Bool("convex", true));
        const std::vector<float> flat = p.Floats("points");
        // Nine numbers make three points; seven leave one over and are refused.
        if (flat.size() % 3 != 0)
            p.Fail("points", "a flat list of x, y, z numbers");
        std::vector<glm::vec3> points;
        // Written as i + 2 < size because size - 2 would wrap around for an empty list.
        for (std::size_t i = 0; i + 2 < flat.size(); i += 3)
            points.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
        std::vector<std::uint32_t> triangles;
        // Indices arrive as floats and are checked against the points, which must therefore be
        // read first. With four points, 3 passes, 4 is out of range, and 2.5 fails because it
        // becomes 2 after the cast. The range test is negated so that NaN, for which every
        // comparison is false, is refused too.
        for (const float index : p.Floats("triangles")) {
            // In range before the cast, whole after it.
            if (!(index >= 0.0f && index < static_cast<float>(points.size())) ||
                index != static_cast<float>(static_cast<std::uint32_t>(index))) {
                p.Fail("triangles", "indices of the points, three per triangle");
            }
            triangles.push_back(static_cast<std::uint32_t>(index));
        }
        // Checked after the loop, once the total is known: a leftover index would describe an
        // incomplete triangle.
        if (triangles.size() % 3 != 0)
            p.Fail("triangles", "indices of the points, three per triangle");
        mesh->SetMesh(std::move(points), std::move(triangles));
        return mesh;
    });
}

}  // namespace engine
