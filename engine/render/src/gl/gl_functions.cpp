/*
 * Fills a table of GL entry points by asking the loader for "gl" plus each listed name, and stops
 * at the first one it cannot get.
 */
#include "gl/gl_functions.h"

namespace engine::gl {

bool Load(GlProcLoader loader, Functions& out, std::string& error) {
#define TUMBRIX_GL_LOAD(type, name)                        \
    out.name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!out.name) {                                       \
        error = "the GL context has no gl" #name;          \
        return false;                                      \
    }
    TUMBRIX_GL_FUNCTIONS(TUMBRIX_GL_LOAD)
#undef TUMBRIX_GL_LOAD
    return true;
}

}  // namespace engine::gl
