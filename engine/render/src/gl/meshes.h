#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine::gl {

// Position and normal of one vertex, object space.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
};

// The built-in shapes at the sizes game engines give them: a sphere of diameter 1, a unit
// cube, a cylinder and a capsule of radius 0.5 and height 2, a cup 1 high and 1 wide at the rim.
MeshData MakeSphere(int segments, int rings);
MeshData MakeBox();
MeshData MakeCylinder(int segments);
MeshData MakeCapsule(int segments, int rings);
MeshData MakeCup(int segments);

}  // namespace engine::gl
