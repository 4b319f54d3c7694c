/*
 * Keeps the list of enabled sprite renderers current; the destructor also removes the object, so
 * the list never keeps a dangling pointer.
 */
#include "engine/render/sprite_renderer.h"

#include "enabled_list.h"

namespace engine {

SpriteRenderer::~SpriteRenderer() {
    EnabledList<SpriteRenderer>::Remove(this);
}

const std::vector<SpriteRenderer*>& SpriteRenderer::enabledRenderers() {
    return EnabledList<SpriteRenderer>::Get();
}

void SpriteRenderer::OnEnable() {
    EnabledList<SpriteRenderer>::Add(this);
}

void SpriteRenderer::OnDisable() {
    EnabledList<SpriteRenderer>::Remove(this);
}

}  // namespace engine
