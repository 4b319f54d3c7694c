/*
 * Holds which mesh to draw and its material slots, and lists itself among the enabled renderers
 * between OnEnable and OnDisable. Materials are shared until someone asks for a private one, when
 * the slot is cloned on first access. own_ records which slots were cloned and must stay as long
 * as materials_.
 */
#include "engine/render/mesh_renderer.h"

#include "enabled_list.h"

namespace engine {

// The copy points at the same materials but owns none, so its first material() call clones rather
// than changing the original's.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : ComponentOf<MeshRenderer>(other),
      mesh_(other.mesh_),
      meshName_(other.meshName_),
      materials_(other.materials_),
      own_(other.own_.size(), false) {}

MeshRenderer::~MeshRenderer() {
    EnabledList<MeshRenderer>::Remove(this);
}

void MeshRenderer::SetMesh(MeshKind kind) {
    mesh_ = kind;
    meshName_.clear();
}

void MeshRenderer::SetMesh(std::string name) {
    mesh_ = MeshKind::Named;
    meshName_ = std::move(name);
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front();
}

// Replaces the first slot only, creating it if there is none. Clearing its flag makes a later
// material() clone the new one.
void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.emplace_back();
        own_.push_back(false);
    }
    materials_.front() = std::move(material);
    own_.front() = false;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    own_.assign(materials_.size(), false);
}

// Clones at most once per assigned material, so repeated calls return the same object. A null slot
// stays null and unowned.
std::shared_ptr<Material> MeshRenderer::OwnCopy(std::size_t slot) {
    std::shared_ptr<Material>& material = materials_[slot];
    if (material && !own_[slot]) {
        material = std::make_shared<Material>(*material);
        own_[slot] = true;
    }
    return material;
}

std::shared_ptr<Material> MeshRenderer::material() {
    return materials_.empty() ? nullptr : OwnCopy(0);
}

// Even just reading this list clones every shared slot.
const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    for (std::size_t i = 0; i < materials_.size(); ++i)
        OwnCopy(i);
    return materials_;
}

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers() {
    return EnabledList<MeshRenderer>::Get();
}

void MeshRenderer::OnEnable() {
    EnabledList<MeshRenderer>::Add(this);
}

void MeshRenderer::OnDisable() {
    EnabledList<MeshRenderer>::Remove(this);
}

}  // namespace engine
