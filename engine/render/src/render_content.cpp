/*
 * Connects render components and materials to the content system. The Make functions turn a
 * property set into a component, reporting bad values through Fail with the property's name, and
 * are registered under the type names that content uses. Materials named by path go through
 * Resources, which reaches the JSON loader registered here once that loader is in use.
 */
#include "engine/render/render_content.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "engine/content/component_registry.h"
#include "engine/content/resources.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

// The key is passed only so that a failed load is reported against the property that named the
// path.
std::shared_ptr<Material> LoadMaterial(const content::Properties& p, std::string_view key,
                                       const std::string& path) {
    auto material = content::Resources::Load<Material>(path);
    if (!material)
        p.Fail(key, "the path of a Material (\"" + path + "\" has none)");
    return material;
}

std::unique_ptr<Component> MakeMeshRenderer(const content::Properties& p) {
    // MeshKind::Named is left out, as it is set by giving meshName instead.
    static constexpr std::array<std::pair<std::string_view, MeshKind>, 5> kKinds{{
        {"Sphere", MeshKind::Sphere},
        {"Box", MeshKind::Box},
        {"Capsule", MeshKind::Capsule},
        {"Cylinder", MeshKind::Cylinder},
        {"Cup", MeshKind::Cup},
    }};
    auto renderer = std::make_unique<MeshRenderer>();
    // Equal answers mean both or neither are present, and exactly one is required.
    if (p.Has("mesh") == p.Has("meshName"))
        p.Fail("mesh", "either mesh or meshName");
    if (p.Has("mesh")) {
        const std::string mesh = p.String("mesh", "");
        auto kind =
            std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& k) { return k.first == mesh; });
        // The code below dereferences the iterator, so it relies on Fail not returning.
        if (kind == kKinds.end())
            p.Fail("mesh", "one of \"Sphere\" \"Box\" \"Capsule\" \"Cylinder\" \"Cup\"");
        renderer->SetMesh(kind->second);
    } else {
        renderer->SetMesh(p.RequireString("meshName"));
    }
    // Unlike the mesh, materials may be missing altogether, which leaves the renderer with no
    // slots.
    if (p.Has("material") && p.Has("materials"))
        p.Fail("materials", "either material or materials");
    std::vector<std::shared_ptr<Material>> materials;
    if (p.Has("material"))
        materials.push_back(LoadMaterial(p, "material", p.RequireString("material")));
    // Slots follow the order of the paths, so the first one is what sharedMaterial() returns.
    for (const std::string& path : p.Strings("materials"))
        materials.push_back(LoadMaterial(p, "materials", path));
    renderer->SetSharedMaterials(std::move(materials));
    renderer->SetEnabled(p.Bool("enabled", true));
    return renderer;
}

// Only the sprite is required. The other reads pass the new renderer's current value as the
// fallback, so the defaults stay defined in the class.
std::unique_ptr<Component> MakeSpriteRenderer(const content::Properties& p) {
    auto renderer = std::make_unique<SpriteRenderer>();
    renderer->SetSprite(p.RequireString("sprite"));
    renderer->SetColor(p.Color("color", renderer->color()));
    renderer->SetSize(p.Vec2("size", renderer->size()));
    renderer->SetEnabled(p.Bool("enabled", true));
    return renderer;
}

std::unique_ptr<Component> MakeParticleSystem(const content::Properties& p) {
    // Each read falls back to the field's initial value, so the defaults live in ParticleSettings
    // alone.
    ParticleSettings s;
    s.duration = p.Float("duration", s.duration);
    s.loop = p.Bool("loop", s.loop);
    s.playOnAwake = p.Bool("playOnAwake", s.playOnAwake);
    s.startLifetime = p.Float("startLifetime", s.startLifetime);
    s.startSpeed = p.Float("startSpeed", s.startSpeed);
    s.startSize = p.Float("startSize", s.startSize);
    s.startColor = p.Color("startColor", s.startColor);
    s.rateOverTime = p.Float("rateOverTime", s.rateOverTime);
    s.burstCount = p.Int("burstCount", s.burstCount);
    s.gravityModifier = p.Float("gravityModifier", s.gravityModifier);
    if (p.Has("material"))
        s.material = LoadMaterial(p, "material", p.RequireString("material"));
    // Zero is allowed: time() handles a zero duration itself.
    if (s.duration < 0.0f)
        p.Fail("duration", "a duration of 0 or more seconds");
    if (s.startLifetime < 0.0f)
        p.Fail("startLifetime", "a lifetime of 0 or more seconds");
    auto system = std::make_unique<ParticleSystem>();
    system->SetSettings(std::move(s));
    return system;
}

}  // namespace

// Must run before content that uses these names is read.
void RegisterRenderComponents() {
    content::RegisterComponent("MeshRenderer", MakeMeshRenderer);
    content::RegisterComponent("SpriteRenderer", MakeSpriteRenderer);
    content::RegisterComponent("ParticleSystem", MakeParticleSystem);
}

// The cache belongs to the registered callback through a shared pointer, so copies of the callback
// use one map and its materials live at least as long as the callback.
void RegisterRenderAssets(content::FileResourceLoader& loader) {
    // Materials are shared by everything that names them, so each path is read once per loader.
    auto cache = std::make_shared<std::map<std::string, std::shared_ptr<Material>>>();
    loader.RegisterType<Material>(
        {".json"},
        [cache](const std::filesystem::path& file,
                const std::string& path) -> Result<std::shared_ptr<content::Asset>> {
            // The key is the content path, not the file. Every hit returns the same object, so
            // changing it affects all its users; MeshRenderer::material() gives a private copy.
            if (auto it = cache->find(path); it != cache->end())
                return it->second;
            std::ifstream in(file, std::ios::binary);
            if (!in)
                return Error{"", file.string(), "cannot be read"};
            std::stringstream text;
            text << in.rdbuf();
            // A failed parse returns before the cache is written, so a later load reads the file
            // again and can succeed after it is corrected.
            auto material = Material::Parse(text.str(), file.string());
            if (!material)
                return material.error();
            (*cache)[path] = material.value();
            return material.value();
        });
}

}  // namespace engine
