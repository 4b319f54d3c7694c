#include "engine/window/window.h"
#include "gl_driver.h"

namespace engine::window {

// A page's GL comes with its canvas: there is nothing to load ahead.
void PreloadGlDriver() {}

void ReleaseGlDriverPreload() {}

}  // namespace engine::window
