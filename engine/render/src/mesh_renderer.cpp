#include "engine/render/mesh_renderer.h"

#include "enabled_list.h"

namespace engine {

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : ComponentOf<MeshRenderer>(other), mesh_(other.mesh_), meshName_(other.meshName_) {
    for (const Slot& slot : other.slots_)
        slots_.push_back({slot.material, false});
}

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
    return slots_.empty() ? nullptr : slots_.front().material;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (slots_.empty())
        slots_.emplace_back();
    slots_.front() = {std::move(material), false};
}

std::vector<std::shared_ptr<Material>> MeshRenderer::sharedMaterials() const {
    std::vector<std::shared_ptr<Material>> out;
    for (const Slot& slot : slots_)
        out.push_back(slot.material);
    return out;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    slots_.clear();
    for (auto& m : materials)
        slots_.push_back({std::move(m), false});
}

std::shared_ptr<Material> MeshRenderer::OwnCopy(Slot& slot) {
    if (slot.material && !slot.own) {
        slot.material = std::make_shared<Material>(*slot.material);
        slot.own = true;
    }
    return slot.material;
}

std::shared_ptr<Material> MeshRenderer::material() {
    return slots_.empty() ? nullptr : OwnCopy(slots_.front());
}

std::vector<std::shared_ptr<Material>> MeshRenderer::materials() {
    std::vector<std::shared_ptr<Material>> out;
    for (Slot& slot : slots_)
        out.push_back(OwnCopy(slot));
    return out;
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
