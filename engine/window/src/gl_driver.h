#pragma once

namespace engine::window {

void ReleaseGlDriverPreload();

}  // namespace engine::window
