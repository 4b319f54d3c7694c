#pragma once

namespace engine::gl {

// Sources without their #version line, which depends on the context (ES 3.0 or desktop 3.3).
extern const char* const kLitVertex;
// What the lit fragment shaders share (the surface's colour, its coverage by pass); goes first.
extern const char* const kLighting;
extern const char* const kLitFragment;
extern const char* const kBallVertex;
extern const char* const kBallFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;

}  // namespace engine::gl
