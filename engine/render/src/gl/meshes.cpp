/*
 * Generates the built-in shapes as indexed triangle lists centred on the origin. The round ones
 * describe a half outline as (radius, y) points with normals, which is swept around Y, and flat
 * ends are added as separate discs; the box is built face by face. Each helper appends to the same
 * mesh and offsets its indices by the vertices already there, so parts can follow one another.
 * Indices are 16 bits wide, so a whole mesh must stay within 65536 vertices.
 */
#include "gl/meshes.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine::gl {
namespace {

// Corners go around the quad in order; the split runs along the diagonal from a to c.
void AddQuad(MeshData& mesh, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

// The index the next pushed vertex will get, so it has to be taken before a part adds its
// vertices.
std::uint16_t Index(const MeshData& mesh) {
    return static_cast<std::uint16_t>(mesh.vertices.size());
}

// A ring-by-ring surface of revolution around Y: profile points (radius, y) with their normals.
void AddLathe(MeshData& mesh, const std::vector<glm::vec2>& profile, const std::vector<glm::vec2>& normals,
              int segments) {
    const std::uint16_t base = Index(mesh);
    for (std::size_t r = 0; r < profile.size(); ++r) {
        // The first direction is repeated at s == segments, giving segments + 1 vertices a ring,
        // so the last quad can use i + 1 without wrapping around.
        for (int s = 0; s <= segments; ++s) {
            const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 dir{std::cos(a), 0.0f, std::sin(a)};
            mesh.vertices.push_back(
                {dir * profile[r].x + glm::vec3(0.0f, profile[r].y, 0.0f),
                 glm::normalize(dir * normals[r].x + glm::vec3(0.0f, normals[r].y, 0.0f))});
        }
    }
    const int stride = segments + 1;
    for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            // With 8 segments the stride is 9: r = 1, s = 2 gives base + 11, joined to 20 and 21
            // on the next ring and to 12 beside it. Profiles run from bottom to top, which winds
            // these quads counter-clockwise seen from outside.
            const auto i = static_cast<std::uint16_t>(base + static_cast<int>(r) * stride + s);
            AddQuad(mesh, i, static_cast<std::uint16_t>(i + stride),
                    static_cast<std::uint16_t>(i + stride + 1), static_cast<std::uint16_t>(i + 1));
        }
    }
}

// A flat disc at height y facing `up` (+1) or down (-1).
void AddDisc(MeshData& mesh, float radius, float y, float up, int segments) {
    // The rim gets its own vertices even where a wall ends at the same place, because the cap
    // needs a vertical normal there to keep the edge sharp.
    const std::uint16_t centre = Index(mesh);
    mesh.vertices.push_back({{0.0f, y, 0.0f}, {0.0f, up, 0.0f}});
    for (int s = 0; s <= segments; ++s) {
        const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        mesh.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, {0.0f, up, 0.0f}});
    }
    for (int s = 0; s < segments; ++s)
        mesh.indices.insert(mesh.indices.end(), {centre, static_cast<std::uint16_t>(centre + 1 + s),
                                                 static_cast<std::uint16_t>(centre + 2 + s)});
}

// Appends rings + 1 points of a quarter circle of radius 0.5, always going upward: the bottom half
// runs from its pole to its equator, the top half from equator to pole. `rings` must be at least
// 1, since it is a divisor.
void AddHemisphere(std::vector<glm::vec2>& profile, std::vector<glm::vec2>& normals, float centreY, bool top,
                   int rings) {
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings) * glm::half_pi<float>();
        const float angle = top ? t : glm::half_pi<float>() - t;
        const glm::vec2 n{std::cos(angle), top ? std::sin(angle) : -std::sin(angle)};
        profile.push_back({0.5f * n.x, centreY + 0.5f * n.y});
        normals.push_back(n);
    }
}

}  // namespace

MeshData MakeSphere(int segments, int rings) {
    MeshData mesh;
    std::vector<glm::vec2> profile, normals;
    for (int r = 0; r <= rings; ++r) {
        const float a = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        // Starts at the bottom pole, (0, -1), and ends at the top; on a sphere the unit normal
        // times the radius is also the position.
        const glm::vec2 n{std::sin(a), -std::cos(a)};
        profile.push_back(n * 0.5f);
        normals.push_back(n);
    }
    AddLathe(mesh, profile, normals, segments);
    return mesh;
}

MeshData MakeBox() {
    MeshData mesh;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[axis] * sign;
            // Taking the next two axes cyclically gives the face's half-edges: for Y they are Z
            // and X. Corners are not shared between faces, so each keeps its flat normal, 24
            // vertices in all.
            const glm::vec3 u = axes[(axis + 1) % 3] * 0.5f;
            const glm::vec3 v = axes[(axis + 2) % 3] * 0.5f;
            const std::uint16_t i = Index(mesh);
            const glm::vec3 c = n * 0.5f;
            mesh.vertices.push_back({c - u - v, n});
            mesh.vertices.push_back({c + u - v, n});
            mesh.vertices.push_back({c + u + v, n});
            mesh.vertices.push_back({c - u + v, n});
            AddQuad(mesh, i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2),
                    static_cast<std::uint16_t>(i + 3));
        }
    }
    return mesh;
}

MeshData MakeCylinder(int segments) {
    MeshData mesh;
    AddLathe(mesh, {{0.5f, -1.0f}, {0.5f, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 0.0f}}, segments);
    AddDisc(mesh, 0.5f, 1.0f, 1.0f, segments);
    AddDisc(mesh, 0.5f, -1.0f, -1.0f, segments);
    return mesh;
}

MeshData MakeCapsule(int segments, int rings) {
    MeshData mesh;
    std::vector<glm::vec2> profile, normals;
    AddHemisphere(profile, normals, -0.5f, false, rings);
    std::vector<glm::vec2> top, topNormals;
    AddHemisphere(top, topNormals, 0.5f, true, rings);
    // Bottom must come before top: the lathe then joins the two equators, at y = -0.5 and 0.5, and
    // that one band is the straight side.
    profile.insert(profile.end(), top.begin(), top.end());
    normals.insert(normals.end(), topNormals.begin(), topNormals.end());
    AddLathe(mesh, profile, normals, segments);
    return mesh;
}

MeshData MakeCup(int segments) {
    MeshData mesh;
    // Slightly narrower at the foot; the shader lights the inside through the back faces.
    const glm::vec2 wallNormal = glm::normalize(glm::vec2(1.0f, -0.1f));
    // The wall leans out by 0.1 over a height of 1, so (1, -0.1) is perpendicular to it and serves
    // both rings. Only the foot gets a disc, leaving the rim open.
    AddLathe(mesh, {{0.4f, -0.5f}, {0.5f, 0.5f}}, {wallNormal, wallNormal}, segments);
    AddDisc(mesh, 0.4f, -0.5f, -1.0f, segments);
    return mesh;
}

}  // namespace engine::gl
