#include "gl/shaders.h"

namespace engine::gl {

// Per instance: the model matrix, the colour and flags (lit, shape: see kLitFragment).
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
out vec3 vLocal;
out vec3 vLocalNormal;
// World normals of the object's axes, for telling which of its faces turn away from the eye.
flat out mat3 vAxes;
flat out vec4 vColor;
flat out vec4 vFlags;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vAxes = transpose(inverse(mat3(model)));
    vWorld = world.xyz;
    vNormal = vAxes * aNormal;
    vLocal = aPosition;
    vLocalNormal = aNormal;
    vColor = iColor;
    vFlags = iFlags;
    gl_Position = uViewProjection * world;
}
)";

const char* const kLighting = R"(
precision highp float;
uniform vec3 uLightDirection;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform float uOrthographic;
// 0 draws every covered pixel, blending by coverage; 1 only the fully covered ones (depth written),
// 2 only the partly covered edge pixels, blended over what the first pass left behind them.
uniform int uEdgePass;
out vec4 fragColor;

// Unit vector from `world` to the eye.
vec3 ToEye(vec3 world) {
    return uOrthographic > 0.5 ? -uCameraForward : normalize(uCameraPosition - world);
}

// Lambert with ambient, a Blinn highlight and a soft rim; output premultiplied. `n` and `v` are unit
// vectors: the surface normal and the direction to the eye.
vec4 Shade(vec3 n, vec3 v, vec4 color) {
    vec3 l = normalize(uLightDirection);
    float diffuse = max(dot(n, l), 0.0);
    float wrap = max(dot(n, -l) * 0.5 + 0.5, 0.0);
    float specular = pow(max(dot(n, normalize(l + v)), 0.0), 60.0);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    vec3 base = color.rgb;
    vec3 colour = base * (0.48 + 0.55 * diffuse) + base * 0.08 * wrap;
    colour += vec3(0.75) * specular + vec3(0.22) * rim;
    float alpha = clamp(color.a + specular * 0.6 + rim * 0.3 * (1.0 - color.a), 0.0, 1.0);
    return vec4(min(colour, vec3(1.0)) * alpha, alpha);
}

// Writes `colour` scaled by the pixel's coverage, as far as this pass draws it.
void Emit(vec4 colour, float coverage) {
    bool whole = coverage >= 1.0;
    if (coverage <= 0.0 || (uEdgePass == 1 && !whole) || (uEdgePass == 2 && whole))
        discard;
    fragColor = colour * coverage;
}
)";

// Edges are smoothed without multisampling: a pixel near the outline of its shape is covered by the
// share of it inside, found from how far the outline is in pixels. Smooth surfaces end where they
// turn edge-on; a box face or a flat cap ends at an edge whose neighbouring face turns the other way.
// Shapes (flags.y): 0 a box, 1 a cylinder, 2 a closed smooth surface, 3 the cup, open at the top and
// seen from both sides.
const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
flat in mat3 vAxes;
flat in vec4 vColor;
flat in vec4 vFlags;

// Pixels from here to an edge `distance` away in object units, given that distance's change a pixel.
float Inside(float distance, float perPixel) {
    return distance / max(perPixel, 1e-6);
}

// Whether the edge between this face (turned toward the eye or not) and its neighbour with that
// object-space normal is on the outline: the two turn opposite ways.
bool Outline(vec3 neighbourNormal, vec3 v, bool toward) {
    return (dot(normalize(vAxes * neighbourNormal), v) < 0.05) == toward;
}

// A face of the unit box ends at each edge on the outline.
float BoxEdge(vec3 v, vec3 localStep, bool toward) {
    vec3 face = step(0.5, abs(vLocalNormal));
    vec3 side = sign(vLocal);
    float pixels = 1e6;
    if (face.x < 0.5 && Outline(vec3(side.x, 0.0, 0.0), v, toward))
        pixels = min(pixels, Inside(0.5 - abs(vLocal.x), localStep.x));
    if (face.y < 0.5 && Outline(vec3(0.0, side.y, 0.0), v, toward))
        pixels = min(pixels, Inside(0.5 - abs(vLocal.y), localStep.y));
    if (face.z < 0.5 && Outline(vec3(0.0, 0.0, side.z), v, toward))
        pixels = min(pixels, Inside(0.5 - abs(vLocal.z), localStep.z));
    return pixels;
}

void main() {
    vec3 v = ToEye(vWorld);
    vec3 n = normalize(vNormal);
    float facing = dot(n, v);
    // Derivatives before any branch.
    vec3 localStep = fwidth(vLocal);
    float facingStep = fwidth(facing);
    float rimStep = fwidth(length(vLocal.xz));
    float shape = vFlags.y;
    // A solid shape shows only what faces the eye; a see-through one shows its far side too, and its
    // outline is where the surface turns edge-on.
    bool solid = uEdgePass != 0;
    bool toward = facing >= 0.0;
    float turn = solid ? facing : abs(facing);
    float pixels;
    if (shape < 0.5) {
        pixels = solid && !toward ? -1.0 : BoxEdge(v, localStep, toward);
    } else if (shape < 1.5) {
        if (abs(vLocalNormal.y) > 0.5) {
            pixels = solid && !toward ? -1.0 : 1e6;
            if (Outline(vec3(vLocal.x, 0.0, vLocal.z), v, toward))
                pixels = min(pixels, Inside(0.5 - length(vLocal.xz), rimStep));
        } else {
            pixels = Inside(turn, facingStep);
            if (Outline(vec3(0.0, sign(vLocal.y), 0.0), v, toward))
                pixels = min(pixels, Inside(1.0 - abs(vLocal.y), localStep.y));
        }
    } else if (shape < 2.5) {
        pixels = Inside(turn, facingStep);
    } else {
        // Open at the top and seen from both sides, whatever the pass.
        pixels = min(Inside(abs(facing), facingStep), Inside(0.5 - vLocal.y, localStep.y));
        if (!toward)
            n = -n;
    }
    // A pixel whose centre lies on the outline is half covered.
    float coverage = clamp(pixels + 0.5, 0.0, 1.0);
    vec4 colour = vFlags.x < 0.5 ? vec4(vColor.rgb * vColor.a, vColor.a) : Shade(n, v, vColor);
    Emit(colour, coverage);
}
)";

// A ball drawn as one square across the view ray (corners at aPosition.xy = +-1) that the fragment
// shader turns into the sphere: far cheaper for a software rasteriser than hundreds of tiny
// triangles, and round at every size. The square stands at the ball's near side, so nothing inside
// the ball (the end of a bomb's fuse) shows through it.
const char* const kBallVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iFlags;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec3 uCameraUp;
uniform float uOrthographic;
// World units a pixel spans at clip w = 1.
uniform float uWorldPerPixel;
out vec3 vWorld;
flat out vec4 vSphere;
flat out float vPixel;
flat out vec4 vColor;
flat out vec4 vFlags;
void main() {
    vec3 centre = iModel3.xyz;
    float radius = 0.5 * max(length(iModel0.xyz), max(length(iModel1.xyz), length(iModel2.xyz)));
    vec3 toCentre = centre - uCameraPosition;
    float distance = max(length(toCentre), radius * 1.001);
    vec3 view = uOrthographic > 0.5 ? uCameraForward : toCentre / distance;
    vec3 right = normalize(cross(uCameraUp, view));
    vec3 up = cross(view, right);
    vPixel = uWorldPerPixel * (uOrthographic > 0.5 ? 1.0 : dot(toCentre, uCameraForward));
    // Half the square: the silhouette cone's width at the near side, and a pixel for the soft edge.
    float extent = uOrthographic > 0.5
        ? radius
        : (distance - radius) * radius / sqrt(distance * distance - radius * radius);
    extent += vPixel * 1.5;
    vWorld = centre - view * radius + (right * aPosition.x + up * aPosition.y) * extent;
    vSphere = vec4(centre, radius);
    vColor = iColor;
    vFlags = iFlags;
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// Casts the eye ray through the square at the sphere: the hit gives the normal, the ray's closest
// approach against the radius the pixel's coverage.
const char* const kBallFragment = R"(
in vec3 vWorld;
flat in vec4 vSphere;
flat in float vPixel;
flat in vec4 vColor;
flat in vec4 vFlags;
void main() {
    vec3 ray = -ToEye(vWorld);
    vec3 fromCentre = vWorld - vSphere.xyz;
    float along = dot(fromCentre, ray);
    float miss2 = max(dot(fromCentre, fromCentre) - along * along, 0.0);
    float radius = vSphere.w;
    float coverage = clamp((radius - sqrt(miss2)) / vPixel + 0.5, 0.0, 1.0);
    vec3 n = normalize(fromCentre - ray * (along + sqrt(max(radius * radius - miss2, 0.0))));
    vec4 colour = vFlags.x < 0.5 ? vec4(vColor.rgb * vColor.a, vColor.a) : Shade(n, -ray, vColor);
    Emit(colour, coverage);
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

// Plain coloured quads (the sky, flat panels): no texture to sample.
const char* const kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

const char* const kFlatFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

}  // namespace engine::gl
