#include "gl/shaders.h"

namespace engine::gl {

// Per instance: the model matrix, the colour and (lit, two-sided) flags.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iFlags;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vFlags;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vColor = iColor;
    vFlags = iFlags;
    gl_Position = uViewProjection * world;
}
)";

// Lambert with ambient, a Blinn highlight and a soft rim; output premultiplied.
const char* const kLitFragment = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vFlags;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
out vec4 fragColor;
void main() {
    if (vFlags.x < 0.5) {
        fragColor = vec4(vColor.rgb * vColor.a, vColor.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPosition - vWorld);
    if (vFlags.y > 0.5 && dot(n, v) < 0.0)
        n = -n;
    vec3 l = normalize(uLightDirection);
    float diffuse = max(dot(n, l), 0.0);
    float wrap = max(dot(n, -l) * 0.5 + 0.5, 0.0);
    float specular = pow(max(dot(n, normalize(l + v)), 0.0), 60.0);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    vec3 base = vColor.rgb;
    vec3 colour = base * (0.48 + 0.55 * diffuse) + base * 0.08 * wrap;
    colour += vec3(0.75) * specular + vec3(0.22) * rim;
    float alpha = clamp(vColor.a + specular * 0.6 + rim * 0.3 * (1.0 - vColor.a), 0.0, 1.0);
    fragColor = vec4(min(colour, vec3(1.0)) * alpha, alpha);
}
)";

// Textured, coloured quads: UI, sprites, particles. Colours arrive premultiplied.
const char* const kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

const char* const kQuadFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace engine::gl
