#pragma once

namespace engine::gl {

// Sources without their #version line, which depends on the context (ES 3.0 or desktop 3.3).
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

}  // namespace engine::gl
