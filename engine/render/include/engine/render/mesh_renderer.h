#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

/// The shapes a mesh renderer draws; Named picks a mesh by name.
enum class MeshKind { Sphere, Box, Capsule, Cylinder, Cup, Named };

/// Draws a mesh with its materials (one per sub-mesh) while enabled on an active object:
/// enabled is the visible flag.
class MeshRenderer : public ComponentOf<MeshRenderer> {
  public:
    MeshRenderer() = default;
    /// A copy shares the original's materials, own copies included, and makes its own on demand.
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    MeshKind mesh() const { return mesh_; }
    /// The mesh name when mesh() is Named; empty otherwise.
    const std::string& meshName() const { return meshName_; }
    /// Draws one of the built-in shapes.
    void SetMesh(MeshKind kind);
    /// Draws the mesh of that name.
    void SetMesh(std::string name);

    /// The first material, as set (shared with others); nullptr for none.
    std::shared_ptr<Material> sharedMaterial() const;
    /// Uses `material` itself as the first material; changing it changes every user.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    /// Every material, one per sub-mesh, as set; read each frame by the renderer, so never copied.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    /// Uses these materials themselves, one per sub-mesh.
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    /// The first material as this renderer's own copy, made on first use; nullptr for none.
    std::shared_ptr<Material> material();
    /// Every material as this renderer's own copy, the copies made on first use.
    const std::vector<std::shared_ptr<Material>>& materials();

    /// Enabled renderers of active objects, in the order they were enabled.
    static const std::vector<MeshRenderer*>& enabledRenderers();

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::shared_ptr<Material> OwnCopy(std::size_t slot);

    MeshKind mesh_ = MeshKind::Sphere;
    std::string meshName_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> own_;  // per slot: a copy made by material() for this renderer alone
};

}  // namespace engine
