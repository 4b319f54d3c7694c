#pragma once

namespace engine {

namespace content {
class FileResourceLoader;
}

/// Registers MeshRenderer, SpriteRenderer and ParticleSystem for content files.
void RegisterRenderComponents();
/// Serves Material assets from ".json" files; each path is read once and then shared.
void RegisterRenderAssets(content::FileResourceLoader& loader);

}  // namespace engine
