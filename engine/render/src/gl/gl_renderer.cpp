/*
 * Draws a frame with OpenGL inside the letterboxed canvas area: the world of the main camera, then
 * the canvases, then an overlay. Frame collects the canvas graphics first, since one that hides
 * everything lets it skip the world. Meshes go out as instances through the lit and ball programs.
 * Sprites, particles, images and text become quads in one shared batch, which BeginQuads opens
 * with a matrix and FlushQuads sends. Quad colours and pictures are premultiplied, as the blend
 * function set in Frame expects. Creating, drawing and destroying need the GL context to be
 * current.
 */
#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <optional>
#include <set>

#include "engine/content/resources.h"
#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/transform.h"
#include "engine/input/letterbox.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gl/gl_functions.h"
#include "gl/images.h"
#include "gl/meshes.h"
#include "gl/shaders.h"
#include "gl/text_atlas.h"

namespace engine {
namespace {

using gl::Functions;

// One instance of the lit shader: model matrix, colour, flags (lit, shape; see the lit shader).
struct Instance {
    // Uploaded as it lies in memory: Upload reads an instance as six consecutive vec4 attributes,
    // four matrix columns, then colour, then flags. A new or moved field needs the attribute loop
    // there and the shaders changed with it.
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 flags;
};

// A corner of the shared quad batch. The position is in whatever space the matrix given to
// BeginQuads maps from: canvas units for the UI, world units for sprites and particles, clip space
// for the background.
struct QuadVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;  // premultiplied
};

// A mesh in GL's memory. A vao of 0 marks a slot that was never uploaded, which the destructor
// skips; count is the number of indices, not of triangles.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei count = 0;
};

// An id of 0 stands for a picture that could not be read; such an image is drawn in plain colour.
// The size is in pixels of the largest level, and its default of 1 keeps the division in PushImage
// defined.
struct GpuTexture {
    GLuint id = 0;
    glm::vec2 size{1.0f};
};

std::filesystem::path SpritePath(const std::string& sprite) {
    return content::DefaultGeneratedContentRoot() / (sprite + ".png");
}

// A sprite's picture ready to upload: premultiplied, so that filtering never darkens the
// transparent edges, with its mipmap levels. Empty when there is no such picture. Only reads
// files and memory, so it may run beside the frames.
std::vector<gl::Picture> SpriteLevels(const std::string& sprite) {
    gl::Picture picture;
    if (!gl::ReadPng(SpritePath(sprite), picture))
        return {};
    // Rounds to the nearest value: a colour of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    // The alpha byte stays as it is. This has to come before MipChain, so that the smaller levels
    // are averaged from premultiplied colours.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            picture.rgba[i + c] =
                static_cast<std::uint8_t>((picture.rgba[i + c] * picture.rgba[i + 3] + 127) / 255);
    return gl::MipChain(std::move(picture));
}

// Pictures being prepared beside the frames until a renderer first draws their sprite.
struct PictureAhead {
    // Shared with the task that fills it, so dropping the map entry early does not free memory the
    // task still writes to. The contents may be read only after done has been waited for.
    std::shared_ptr<std::vector<gl::Picture>> levels;
    std::future<void> done;
};

// Shared by all renderers and held without a lock, so the map itself must be touched from one
// thread only; the tasks beside the frames write to the pictures they share, never to the map.
std::map<std::string, PictureAhead>& PicturesAhead() {
    static std::map<std::string, PictureAhead> pictures;
    return pictures;
}
const ResetHook kResetPicturesAhead{ResetStage::Engine, [] { PicturesAhead().clear(); }};

// Lines of a picture cut into a stretchable grid: canvas positions and their texture coordinates.
struct GridLines {
    std::array<float, 4> at{};
    std::array<float, 4> uv{};
    int count = 2;
};

// Splits [lo, hi] into border, middle and border, clamping the borders to half of the span.
GridLines Sliced(float lo, float hi, float border, float uvLo, float uvHi, float uvBorder) {
    // With lo 0, hi 100 and border 20 the lines fall at 0, 20, 80 and 100. With hi 30 the border
    // shrinks to 15, the two middle lines meet at 15, and PushGrid leaves out the empty cell
    // between them. The texture borders are not shrunk, so the corners are squeezed rather than
    // cut.
    const float b = std::min(border, (hi - lo) * 0.5f);
    return {{lo, lo + b, hi - b, hi}, {uvLo, uvLo + uvBorder, uvHi - uvBorder, uvHi}, 4};
}

// The grid of an unsliced picture: a single cell. The last two entries are filler that count keeps
// out of use.
GridLines Whole(float lo, float hi, float uvLo, float uvHi) {
    return {{lo, hi, 0.0f, 0.0f}, {uvLo, uvHi, 0.0f, 0.0f}, 2};
}

// Cuts the lines off at `limit` (the edge of a partly filled image).
GridLines Clipped(GridLines lines, float limit) {
    // Looks for the first line beyond the limit, moves it there and drops the lines after it. For
    // lines at 0 and 200 with u from 0 to 1, a limit of 50 gives t = 0.25, so the cell ends at 50
    // with u = 0.25 and the picture is cut, not squeezed. A limit at the first line leaves a cell
    // of no width, which PushGrid skips.
    for (int i = 1; i < lines.count; ++i) {
        if (lines.at[i] <= limit)
            continue;
        const float span = lines.at[i] - lines.at[i - 1];
        // Two lines may coincide, and then there is no span to divide by.
        const float t = span > 0.0f ? (limit - lines.at[i - 1]) / span : 0.0f;
        lines.uv[i] = lines.uv[i - 1] + (lines.uv[i] - lines.uv[i - 1]) * t;
        lines.at[i] = limit;
        lines.count = i + 1;
        break;
    }
    return lines;
}

// A linked shader program with what is known of its uniforms. GL keeps uniform values per program,
// so each one records which quad matrix it last received and FlushQuads uploads it only when that
// is out of date.
struct Program {
    GLuint id = 0;
    // The quad matrix it holds, by the number of BeginQuads calls.
    unsigned matrixGeneration = 0;
    std::map<std::string, GLint> uniforms;
    GLint Uniform(const Functions& gl, const char* name) {
        auto it = uniforms.find(name);
        // A name the program does not use gives -1, which is remembered like any other location;
        // GL ignores writes to it.
        if (it == uniforms.end())
            it = uniforms.emplace(name, gl.GetUniformLocation(id, name)).first;
        return it->second;
    }
};

// Scales the colour by its alpha, so half transparent (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0,
// 0.5). Blending then takes the source with factor one.
glm::vec4 Premultiply(glm::vec4 c) {
    return {glm::vec3(c) * c.a, c.a};
}

// Scatters the bits of a seed so that neighbouring seeds give unlike results. Unsigned overflow
// wraps by definition, so the same seed gives the same value on every platform; Particles counts
// on that repeatability from frame to frame.
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A repeatable number from 0 to 1, both ends included. Only 24 bits are used because a float holds
// integers of that size exactly.
float Unit(std::uint32_t seed) {
    return static_cast<float>(Hash(seed) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// First attribute location of the instance data. Locations 0 and 1 hold the vertex position and
// normal, and an instance fills 2 to 7.
constexpr GLuint kInstanceAttribute = 2;
// Meshes by MeshKind (Named ones are drawn as boxes), then the square that round balls are drawn on.
constexpr int kBall = static_cast<int>(MeshKind::Named);
// Sizes the arrays indexed by mesh key. Named has to keep the highest value of MeshKind: its slot
// is free for the ball because World turns named meshes into boxes, and a kind valued above it
// would index past the end.
constexpr int kMeshKeys = kBall + 1;
int MeshKey(MeshKind kind) {
    return static_cast<int>(kind);
}
// Six vertices a quad, two triangles without an index buffer, so a batch holds 4096 quads.
constexpr std::size_t kMaxQuadVertices = 6 * 4096;

// Which pixels of the solid world a draw writes: see uEdgePass in the shaders.
enum class EdgePass { All, Inside, Edges };

// How the lit shader finds a mesh's outline.
float Shape(MeshKind kind) {
    // The numbers are a code shared with the lit shader, passed in flags.y, so they have to change
    // on both sides together.
    switch (kind) {
        case MeshKind::Cylinder:
            return 1.0f;
        case MeshKind::Sphere:
        case MeshKind::Capsule:
            return 2.0f;
        case MeshKind::Cup:
            return 3.0f;
        case MeshKind::Box:
        case MeshKind::Named:
            break;
    }
    return 0.0f;
}

// A sphere scaled alike on every axis is drawn as a ball; a stretched one keeps its mesh.
bool Round(const glm::mat4& model) {
    // The lengths of the first three columns are the scales along the axes. Scales of 1, 1 and
    // 1.04 still count as round; 1, 1 and 1.1 do not.
    const float x = glm::length(glm::vec3(model[0])), y = glm::length(glm::vec3(model[1])),
                z = glm::length(glm::vec3(model[2]));
    return std::max({x, y, z}) <= std::min({x, y, z}) * 1.05f;
}

// The square a ball is drawn on, corners at +-1; the sphere itself is the fragment shader's.
gl::MeshData MakeBallSquare() {
    return {
        {{{-1, -1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{-1, 1, 0}, {0, 0, 1}}},
        {0, 1, 2, 0, 2, 3}};
}

// A box of plain colour over the whole canvas: it hides everything drawn before it.
bool CoversCanvas(const Graphic& graphic, const Rect& rect) {
    const auto* image = dynamic_cast<const Image*>(&graphic);
    // A picture may have transparent parts, so an image with a sprite never counts as a cover, and
    // neither does a tint with an alpha below one.
    if (!image || !image->sprite().empty() || image->color().a < 1.0f)
        return false;
    if (image->type() == Image::Type::Filled && image->fillAmount() < 1.0f)
        return false;
    return rect.min.x <= 0.0f && rect.min.y <= 0.0f && rect.max.x >= Letterbox::kCanvasSize.x &&
           rect.max.y >= Letterbox::kCanvasSize.y;
}

}  // namespace

// All state of the renderer. The GL objects live from Init to the destructor, the caches of
// textures and wrapped texts grow as things are drawn, and the lists of instances, graphics and
// quads are refilled during each frame.
struct GlRenderer::Impl {
    // A lit instance waiting for its turn among the see-through ones, farthest first.
    struct Blended {
        // Distance from the camera to the object's origin, not to its nearest surface.
        float depth;
        // Ties keep the order renderers were found in.
        std::size_t order;
        int key;
        Instance instance;
    };
    // Points at a live graphic and is good only for the frame that collected it; CollectGraphics
    // starts the list anew each time.
    struct CanvasGraphic {
        Graphic* graphic;
        Rect rect;
    };

    Functions gl;
    // Set once all entry points are present. Until then the destructor must not call through gl,
    // as the pointers may be null.
    bool loaded = false;
    std::string version;
    // Chooses the version line of the shaders in Build, so it has to be known before the first
    // program is built.
    bool desktop = false;
    Program lit;
    Program ball;
    Program quad;
    Program flat;
    std::array<GpuMesh, kMeshKeys> meshes{};
    // One buffer for all meshes. DrawInstances refills it for each draw, and every mesh's vertex
    // array points at it.
    GLuint instanceBuffer = 0;
    GLuint quadVao = 0;
    GLuint quadBuffer = 0;
    // A single white texel that stands for plain colour; FlushQuads recognises it and draws
    // without a texture.
    GLuint white = 0;
    GLuint dot = 0;
    // A crisp round disc: cut into a grid it makes rounded rectangles and circles.
    GLuint disc = 0;
    // By sprite name. Pictures that were not found are kept too, with id 0, so that the disk is
    // tried and the warning given only once for each.
    std::map<std::string, GpuTexture> textures;
    std::set<std::string> missingNamedMeshes;
    std::unique_ptr<gl::TextAtlas> text;
    std::vector<OverlayItem> overlay;
    glm::ivec2 drawable{540, 960};
    int drawCalls = 0;

    // Kept between frames so that a frame reuses their memory.
    std::array<std::vector<Instance>, kMeshKeys> opaque;
    std::vector<Blended> blended;
    std::vector<CanvasGraphic> graphics;

    gl::TextLayout textLayout;
    // The last wrapping of each text drawn wrapped, so that a steady text is not wrapped anew
    // every frame.
    struct Wrapping {
        int pixels = 0;
        bool bold = false;
        float maxWidth = 0.0f;
        std::string lines;
    };
    std::map<std::string, Wrapping, std::less<>> wrappings;

    std::vector<QuadVertex> quads;  // sized for a full buffer once, at start
    bool prepareEffects = false;
    // Texture of the quads waiting in the batch. PushQuad sends the batch before it changes this.
    GLuint quadTexture = 0;
    glm::mat4 quadMatrix{1.0f};
    // Counts the BeginQuads calls. Programs start at 0 and the first call makes this 1, so every
    // program gets a matrix before its first quad draw.
    unsigned quadGeneration = 0;
    // Program last bound through Use. A UseProgram call made past it would leave this stale.
    GLuint boundProgram = 0;

    ~Impl();
    bool Init(GlProcLoader loader, std::string& error);
    bool Build(Program& program, const char* vertex, const std::string& fragment, std::string& error);
    void Upload(int key, const gl::MeshData& data);
    // A texture of the picture and its mipmap levels, mipmapped when there is more than one.
    GLuint MakeTexture(const std::vector<gl::Picture>& levels);
    GpuTexture Texture(const std::string& sprite);

    Letterbox Box() const { return Letterbox{glm::vec2(drawable)}; }
    // The canvas area of the drawable, GL pixels from its lower left: x, y, width, height.
    glm::ivec4 CanvasArea() const;
    void CanvasViewport();
    void Frame();
    void Background();
    void World(const Camera& camera);
    void DrawInstances(int key, const Instance* instances, std::size_t count, EdgePass pass);
    void Sprites(const glm::mat4& viewProjection);
    void Particles(const glm::mat4& view, const glm::mat4& viewProjection);
    std::optional<std::size_t> CollectGraphics();
    void Ui(std::size_t first);
    void Overlay();
    void DrawText(const std::string& s, int fontSize, bool bold, TextAnchor anchor, const Rect& rect,
                  glm::vec4 color, float scale);
    const std::string& Wrapped(const std::string& s, int pixels, bool bold, float maxWidth);

    void Use(const Program& program);
    void BeginQuads(const glm::mat4& matrix);
    void PushQuad(const std::array<glm::vec3, 4>& corners, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
                  GLuint texture);
    void PushRect(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
                  GLuint texture);
    void PushGrid(const GridLines& xs, const GridLines& ys, glm::vec4 color, GLuint texture);
    void PushRounded(const Rect& rect, float radius, glm::vec4 color);
    void PushImage(const Image& image, const Rect& rect);
    void FlushQuads();
};

// Frees the GL objects, also after an Init that failed halfway. If loading failed, no mesh or
// texture exists and loaded is false, so none of the null pointers is called. If a shader failed,
// some names are still 0, which GL's delete calls ignore.
GlRenderer::Impl::~Impl() {
    text.reset();
    for (GpuMesh& mesh : meshes) {
        if (!mesh.vao)
            continue;
        gl.DeleteVertexArrays(1, &mesh.vao);
        gl.DeleteBuffers(1, &mesh.vertices);
        gl.DeleteBuffers(1, &mesh.indices);
    }
    for (auto& [path, texture] : textures)
        if (texture.id)
            gl.DeleteTextures(1, &texture.id);
    if (loaded) {
        gl.DeleteTextures(1, &white);
        gl.DeleteTextures(1, &dot);
        gl.DeleteTextures(1, &disc);
        gl.DeleteBuffers(1, &instanceBuffer);
        gl.DeleteBuffers(1, &quadBuffer);
        gl.DeleteVertexArrays(1, &quadVao);
        gl.DeleteProgram(lit.id);
        gl.DeleteProgram(ball.id);
        gl.DeleteProgram(quad.id);
        gl.DeleteProgram(flat.id);
    }
}

// Compiles both stages and links them into the program. On failure it returns false with GL's log
// in error; a program that did not link keeps its id, so the destructor still deletes it.
bool GlRenderer::Impl::Build(Program& program, const char* vertex, const std::string& fragment,
                             std::string& error) {
    // The version line has to be the first of the source, which is why it is put on here, ahead of
    // bodies that may themselves be joined from two parts.
    const std::string header = desktop ? "#version 330 core\n" : "#version 300 es\n";
    auto compile = [&](GLenum type, const std::string& body) -> GLuint {
        const std::string source = header + body;
        const char* text = source.c_str();
        const GLuint shader = gl.CreateShader(type);
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = std::string("shader did not compile: ") + log;
            gl.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    // The fragment stage is not tried after a failed vertex stage, so the first error is the one
    // reported.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment) : 0;
    if (!fs) {
        if (vs)
            gl.DeleteShader(vs);
        return false;
    }
    program.id = gl.CreateProgram();
    gl.AttachShader(program.id, vs);
    gl.AttachShader(program.id, fs);
    gl.LinkProgram(program.id);
    // Shaders attached to a program are only marked for deletion and go when the program does.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(program.id, sizeof log, nullptr, log);
        error = std::string("shaders did not link: ") + log;
        return false;
    }
    return true;
}

// Puts a mesh into GL's memory and records its layout in a vertex array, so that drawing only has
// to bind that. instanceBuffer must already exist, since the array stores which buffer the
// instance attributes read from.
void GlRenderer::Impl::Upload(int key, const gl::MeshData& data) {
    GpuMesh mesh;
    gl.GenVertexArrays(1, &mesh.vao);
    gl.BindVertexArray(mesh.vao);
    gl.GenBuffers(1, &mesh.vertices);
    gl.BindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(gl::Vertex)),
                  data.vertices.data(), GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(gl::Vertex), nullptr);
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(gl::Vertex),
                           reinterpret_cast<const void*>(offsetof(gl::Vertex, normal)));
    gl.GenBuffers(1, &mesh.indices);
    // This binding is stored in the vertex array, so the array has to be bound here and must be
    // released before another index buffer is bound.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)), data.indices.data(),
                  GL_STATIC_DRAW);
    mesh.count = static_cast<GLsizei>(data.indices.size());
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint i = 0; i < 6; ++i) {
        const GLuint location = kInstanceAttribute + i;
        gl.EnableVertexAttribArray(location);
        gl.VertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               reinterpret_cast<const void*>(i * sizeof(glm::vec4)));
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        gl.VertexAttribDivisor(location, 1);
    }
    gl.BindVertexArray(0);
    meshes[key] = mesh;
}

// Uploads the levels in order, the first being the full size. With several levels they have to run
// down to a single texel, otherwise GL treats the texture as incomplete and it does not sample
// properly.
GLuint GlRenderer::Impl::MakeTexture(const std::vector<gl::Picture>& levels) {
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // The rows of a Picture follow each other without padding.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t index = 0; index < levels.size(); ++index) {
        const gl::Picture& level = levels[index];
        gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), GL_RGBA, level.width, level.height, 0,
                      GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
    }
    const bool mipmaps = levels.size() > 1;
    // A mipmap filter on a texture with one level of a larger chain would make it incomplete, so
    // single pictures use plain linear filtering.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Finds a sprite's texture, making it on first use. A picture prepared by DecodeAhead is taken
// over; any other is read from disk here and now, within the frame. This may bind a texture, which
// is why FlushQuads binds its own before each textured draw.
GpuTexture GlRenderer::Impl::Texture(const std::string& sprite) {
    if (auto it = textures.find(sprite); it != textures.end())
        return it->second;
    std::vector<gl::Picture> levels;
    auto& ahead = PicturesAhead();
    if (auto it = ahead.find(sprite); it != ahead.end()) {
        // Waits for a picture still being prepared. Only after this may its levels be touched.
        it->second.done.get();
        levels = std::move(*it->second.levels);
        ahead.erase(it);
    } else {
        levels = SpriteLevels(sprite);
    }
    GpuTexture texture;
    if (!levels.empty()) {
        texture = {MakeTexture(levels), glm::vec2(levels.front().width, levels.front().height)};
    } else {
        log::Warn("picture \"" + sprite + "\" not found at " + SpritePath(sprite).string() +
                  "; drawn as its colour");
    }
    textures[sprite] = texture;
    return texture;
}

// Loads the entry points and makes every lasting GL object. The order matters: the version decides
// how the shaders are built, and the instance buffer has to exist before the meshes that refer to
// it. False leaves the reason in error, and the destructor cleans up what was made.
bool GlRenderer::Impl::Init(GlProcLoader loader, std::string& error) {
    if (!gl::Load(loader, gl, error))
        return false;
    loaded = true;
    const auto* v = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    version = v ? v : "";
    // A version string of "OpenGL ES 3.0" means ES. One without that phrase, or none at all,
    // counts as desktop GL.
    desktop = version.find("OpenGL ES") == std::string::npos;
    const std::string lighting = gl::kLighting;
    if (!Build(lit, gl::kLitVertex, lighting + gl::kLitFragment, error) ||
        !Build(ball, gl::kBallVertex, lighting + gl::kBallFragment, error) ||
        !Build(quad, gl::kQuadVertex, gl::kQuadFragment, error) ||
        !Build(flat, gl::kFlatVertex, gl::kFlatFragment, error))
        return false;

    // Each MeshKind except Named needs an upload below; one without it would have no indices to
    // draw.
    gl.GenBuffers(1, &instanceBuffer);
    Upload(MeshKey(MeshKind::Sphere), gl::MakeSphere(40, 24));
    Upload(kBall, MakeBallSquare());
    Upload(MeshKey(MeshKind::Box), gl::MakeBox());
    Upload(MeshKey(MeshKind::Cylinder), gl::MakeCylinder(32));
    Upload(MeshKey(MeshKind::Capsule), gl::MakeCapsule(32, 10));
    Upload(MeshKey(MeshKind::Cup), gl::MakeCup(40));

    gl.GenVertexArrays(1, &quadVao);
    gl.BindVertexArray(quadVao);
    gl.GenBuffers(1, &quadBuffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuadVertices * sizeof(QuadVertex)), nullptr,
                  GL_DYNAMIC_DRAW);
    // Room for a full batch. PushQuad flushes before going past it, so the vector does not
    // reallocate during a frame.
    quads.reserve(kMaxQuadVertices);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                           reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                           reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    gl.BindVertexArray(0);

    white = MakeTexture({{1, 1, {255, 255, 255, 255}}});
    // A soft round dot for particles, premultiplied white.
    gl::Picture dotPicture{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The centre lies between texels 31 and 32, hence 31.5. Opacity falls off with the
            // square: 16 texels out, d is 0.5, a is 0.5 and the byte is 64. Writing the same byte
            // to all four channels gives premultiplied white.
            const float d = glm::length(glm::vec2(x - 31.5f, y - 31.5f)) / 32.0f;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            const auto b = static_cast<std::uint8_t>(std::lround(255.0f * a * a));
            std::memset(&dotPicture.rgba[static_cast<std::size_t>(y * 64 + x) * 4], b, 4);
        }
    dot = MakeTexture(gl::MipChain(std::move(dotPicture)));
    // Edges anti-aliased over about one texel, so that scaled down they stay smooth.
    constexpr int kDisc = 128;
    gl::Picture discPicture{kDisc, kDisc, std::vector<std::uint8_t>(kDisc * kDisc * 4)};
    for (int y = 0; y < kDisc; ++y)
        for (int x = 0; x < kDisc; ++x) {
            const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(kDisc * 0.5f));
            // Fully opaque up to 63 texels from the centre and gone at 64; at 63.5 the coverage is
            // one half.
            const float a = std::clamp(kDisc * 0.5f - d, 0.0f, 1.0f);
            const auto b = static_cast<std::uint8_t>(std::lround(255.0f * a));
            std::memset(&discPicture.rgba[static_cast<std::size_t>(y * kDisc + x) * 4], b, 4);
        }
    disc = MakeTexture(gl::MipChain(std::move(discPicture)));

    text = std::make_unique<gl::TextAtlas>(gl);
    // Missing text support does not stop the renderer: DrawText returns early for as long as the
    // atlas reports an error.
    if (!text->error().empty())
        log::Warn(text->error() + "; texts are not drawn");
    return true;
}

// The letterbox offset counts from the top and GL counts from the bottom, so y is turned over.
// With a drawable 1200 high, an offset of 120 and a canvas 960 high, the lower edge is at 1200 -
// 120 - 960 = 120.
glm::ivec4 GlRenderer::Impl::CanvasArea() const {
    const Letterbox box = Box();
    const float scale = box.Scale();
    const glm::vec2 offset = box.Offset();
    const int w = static_cast<int>(std::lround(Letterbox::kCanvasSize.x * scale));
    const int h = static_cast<int>(std::lround(Letterbox::kCanvasSize.y * scale));
    return {static_cast<int>(std::lround(offset.x)), drawable.y - static_cast<int>(std::lround(offset.y)) - h,
            w, h};
}

// Limits both the mapping and the drawing to the canvas, so that what reaches over its edge does
// not show on the bars. World changes the viewport alone and needs this call after it.
void GlRenderer::Impl::CanvasViewport() {
    const glm::ivec4 area = CanvasArea();
    gl.Viewport(area.x, area.y, area.z, area.w);
    gl.Scissor(area.x, area.y, area.z, area.w);
}

void GlRenderer::Impl::Use(const Program& program) {
    if (boundProgram != program.id)
        gl.UseProgram(program.id);
    boundProgram = program.id;
}

// Opens a batch drawn with this matrix. It does not send what is waiting, so the batch before must
// have been flushed, or its quads would be drawn with the new matrix. The bindings made here are
// the ones FlushQuads relies on.
void GlRenderer::Impl::BeginQuads(const glm::mat4& matrix) {
    quadMatrix = matrix;
    ++quadGeneration;
    gl.BindVertexArray(quadVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, quadBuffer);
}

// Adds a quad as two triangles. The corners run lower left, lower right, upper right, upper left;
// uvMin belongs to the picture's upper left, so the lower corners take uvMax.y. The colour comes
// in unpremultiplied. The batch is sent first if the texture changes or no room is left, which
// keeps the drawing order.
void GlRenderer::Impl::PushQuad(const std::array<glm::vec3, 4>& c, glm::vec2 uvMin, glm::vec2 uvMax,
                                glm::vec4 color, GLuint texture) {
    if (texture != quadTexture || quads.size() + 6 > kMaxQuadVertices)
        FlushQuads();
    quadTexture = texture;
    const glm::vec4 p = Premultiply(color);
    const QuadVertex a{c[0], {uvMin.x, uvMax.y}, p}, b{c[1], {uvMax.x, uvMax.y}, p},
        d{c[2], {uvMax.x, uvMin.y}, p}, e{c[3], {uvMin.x, uvMin.y}, p};
    quads.insert(quads.end(), {a, b, d, a, d, e});
}

void GlRenderer::Impl::PushRect(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                                glm::vec4 color, GLuint texture) {
    PushQuad({glm::vec3(min, 0.0f), glm::vec3(max.x, min.y, 0.0f), glm::vec3(max, 0.0f),
              glm::vec3(min.x, max.y, 0.0f)},
             uvMin, uvMax, color, texture);
}

// Draws every cell of the grid that has an area. The v coordinates fall as y rises, so a cell's
// upper line, j + 1, supplies uvMin.
void GlRenderer::Impl::PushGrid(const GridLines& xs, const GridLines& ys, glm::vec4 color, GLuint texture) {
    for (int i = 0; i + 1 < xs.count; ++i)
        for (int j = 0; j + 1 < ys.count; ++j)
            if (xs.at[i + 1] > xs.at[i] && ys.at[j + 1] > ys.at[j])
                PushRect({xs.at[i], ys.at[j]}, {xs.at[i + 1], ys.at[j + 1]}, {xs.uv[i], ys.uv[j + 1]},
                         {xs.uv[i + 1], ys.uv[j]}, color, texture);
}

// Builds the rectangle from the disc texture. With a texture border of one half, the corners take
// the disc's quarters and the cells between them repeat its middle line or middle texel, which
// stretch without showing. Sliced limits the radius to half of each side.
void GlRenderer::Impl::PushRounded(const Rect& rect, float radius, glm::vec4 color) {
    if (radius <= 0.0f) {
        PushRect(rect.min, rect.max, {0, 0}, {1, 1}, color, white);
        return;
    }
    // Texture rows run from the top, so v falls as y rises.
    PushGrid(Sliced(rect.min.x, rect.max.x, radius, 0.0f, 1.0f, 0.5f),
             Sliced(rect.min.y, rect.max.y, radius, 1.0f, 0.0f, -0.5f), color, disc);
}

void GlRenderer::Impl::PushImage(const Image& image, const Rect& rect) {
    // A missing picture comes back with id 0; it is then drawn unsliced and in plain colour.
    const GpuTexture texture = image.sprite().empty() ? GpuTexture{white} : Texture(image.sprite());
    const bool sliced = image.slice() > 0.0f && texture.id;
    const bool filled = image.type() == Image::Type::Filled;
    const bool horizontal = image.fillMethod() == Image::FillMethod::Horizontal;
    const float fill = image.fillAmount();
    // A sliced picture fills by growing, so that its far end stays rounded; others are cut off.
    Rect drawn = rect;
    if (filled && sliced) {
        if (horizontal)
            drawn.max.x = rect.min.x + rect.size().x * fill;
        else
            drawn.max.y = rect.min.y + rect.size().y * fill;
    }
    // Texture rows run from the top, so v falls as y rises.
    GridLines xs = Whole(drawn.min.x, drawn.max.x, 0.0f, 1.0f);
    GridLines ys = Whole(drawn.min.y, drawn.max.y, 1.0f, 0.0f);
    if (sliced) {
        // The borders keep the picture's shape, a canvas unit a picture pixel.
        const float border = image.slice();
        // A slice of 24 on a picture 96 pixels wide gives a texture border of 0.25. The limit of
        // one half keeps the left and right borders from overlapping in the picture.
        const glm::vec2 uvBorder = glm::min(glm::vec2(image.slice()) / texture.size, glm::vec2(0.5f));
        xs = Sliced(drawn.min.x, drawn.max.x, border, 0.0f, 1.0f, uvBorder.x);
        ys = Sliced(drawn.min.y, drawn.max.y, border, 1.0f, 0.0f, -uvBorder.y);
    } else if (filled) {
        if (horizontal)
            xs = Clipped(xs, rect.min.x + rect.size().x * fill);
        else
            ys = Clipped(ys, rect.min.y + rect.size().y * fill);
    }
    PushGrid(xs, ys, image.color(), texture.id);
}

// Sends the waiting quads in one draw and empties the batch. Drawing is put off until here, so
// blend and depth state must still be what the quads were pushed for. It does nothing when the
// batch is empty.
void GlRenderer::Impl::FlushQuads() {
    if (quads.empty())
        return;
    // Plain colour needs no texture: a software rasteriser then skips sampling every pixel.
    Program& program = quadTexture && quadTexture != white ? quad : flat;
    Use(program);
    if (program.matrixGeneration != quadGeneration) {
        gl.UniformMatrix4fv(program.Uniform(gl, "uMatrix"), 1, GL_FALSE, glm::value_ptr(quadMatrix));
        program.matrixGeneration = quadGeneration;
    }
    // Bound every time, because making a texture between two flushes binds that one instead.
    if (&program == &quad)
        gl.BindTexture(GL_TEXTURE_2D, quadTexture);
    // Gives the buffer new storage, so the driver need not wait for an earlier draw that still
    // reads the old contents.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(),
                  GL_STREAM_DRAW);
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
    ++drawCalls;
    quads.clear();
}

void GlRenderer::Impl::Background() {
    // A soft sky from top to bottom behind the world; opaque, so nothing to blend.
    BeginQuads(glm::mat4(1.0f));
    // Each corner has a colour of its own, which PushQuad cannot give, so the vertices go into the
    // batch directly. With the identity matrix, corners at +-1 fill the viewport.
    const glm::vec4 top{0.55f, 0.74f, 0.93f, 1.0f}, bottom{0.86f, 0.92f, 0.98f, 1.0f};
    const QuadVertex a{{-1, -1, 0}, {0, 0}, bottom}, b{{1, -1, 0}, {0, 0}, bottom}, c{{1, 1, 0}, {0, 0}, top},
        d{{-1, 1, 0}, {0, 0}, top};
    quadTexture = white;
    quads.insert(quads.end(), {a, b, c, a, c, d});
    gl.Disable(GL_BLEND);
    // Has to happen before blending is turned on again, since the quad is drawn only now.
    FlushQuads();
    gl.Enable(GL_BLEND);
}

// Draws count copies of one mesh in a single call. The instances are copied to the buffer, so the
// caller's memory is free again afterwards. Depth writing is the caller's choice; the depth
// comparison is set here.
void GlRenderer::Impl::DrawInstances(int key, const Instance* instances, std::size_t count, EdgePass pass) {
    const GpuMesh& mesh = meshes[static_cast<std::size_t>(key)];
    Program& program = key == kBall ? ball : lit;
    // Touching balls meet at equal depths: the later one's soft edge still blends over the other.
    // Meshes keep the first drawn where faces tie.
    gl.DepthFunc(key == kBall ? GL_LEQUAL : GL_LESS);
    Use(program);
    // The shaders receive the enumerator's number, so the order All, Inside, Edges (0, 1, 2) is
    // part of their interface.
    gl.Uniform1i(program.Uniform(gl, "uEdgePass"), static_cast<GLint>(pass));
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), instances,
                  GL_STREAM_DRAW);
    gl.BindVertexArray(mesh.vao);
    gl.DrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr,
                             static_cast<GLsizei>(count));
    ++drawCalls;
}

// Draws the scene in an order that depth and blending depend on: solid meshes, see-through meshes
// from far to near, sprites, particles. It expects CanvasViewport to have set the scissor and
// blending to be on, and leaves the camera's viewport behind for the caller to replace.
void GlRenderer::Impl::World(const Camera& camera) {
    const float scale = Box().Scale();
    const glm::ivec4 area = CanvasArea();
    // The camera's rectangle is scaled like the canvas and placed from the lower left of its area.
    const PixelRect& r = camera.pixelRect();
    const int x = area.x + static_cast<int>(std::lround(r.x * scale));
    const int y = area.y + static_cast<int>(std::lround(r.y * scale));
    const int w = static_cast<int>(std::lround(r.width * scale));
    const int h = static_cast<int>(std::lround(r.height * scale));
    gl.Viewport(x, y, w, h);

    const glm::mat4 view = camera.worldToCameraMatrix();
    const glm::mat4 projection = camera.projectionMatrix();
    const glm::mat4 viewProjection = projection * view;
    const glm::mat4 cameraToWorld = glm::inverse(view);
    const glm::vec3 cameraPosition = glm::vec3(cameraToWorld[3]);
    const glm::vec3 cameraUp = glm::normalize(glm::vec3(cameraToWorld[1]));
    // Into the screen, whichever way the projection looks down its axis.
    const glm::mat4 clipToWorld = glm::inverse(viewProjection);
    // Takes a point in the middle of the view back to the world. In GL's clip space -1 is the near
    // end and 1 the far end, so the difference of the two points ahead. The division by w makes it
    // hold for perspective projections as well.
    auto unproject = [&](float z) {
        const glm::vec4 p = clipToWorld * glm::vec4(0.0f, 0.0f, z, 1.0f);
        return glm::vec3(p) / p.w;
    };
    const glm::vec3 cameraForward = glm::normalize(unproject(1.0f) - unproject(-1.0f));

    for (auto& list : opaque)
        list.clear();
    blended.clear();
    for (MeshRenderer* renderer : MeshRenderer::enabledRenderers()) {
        MeshKind kind = renderer->mesh();
        if (kind == MeshKind::Named) {
            // The insert succeeds only the first time, so each missing name is reported once and
            // not every frame.
            if (missingNamedMeshes.insert(renderer->meshName()).second)
                log::Warn("mesh \"" + renderer->meshName() + "\" is not built in; drawn as a box");
            kind = MeshKind::Box;
        }
        // A ball's key selects the square and the ball program; the shape passed along still comes
        // from the kind.
        const glm::mat4 model = renderer->gameObject().transform().localToWorldMatrix();
        const int key = kind == MeshKind::Sphere && Round(model) ? kBall : MeshKey(kind);
        const auto& materials = renderer->sharedMaterials();
        // A renderer without materials still draws once, in the missing-material colour.
        if (materials.empty()) {
            opaque[static_cast<std::size_t>(key)].push_back(
                {model, {1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, Shape(kind), 0.0f, 0.0f}});
            continue;
        }
        // The whole mesh is drawn once for each material. A null entry draws in the
        // missing-material colour and ends the list.
        for (const auto& material : materials) {
            const glm::vec4 color = material ? material->color() : glm::vec4(1.0f, 0.0f, 1.0f, 1.0f);
            const bool litShading = !material || material->shading() == Shading::Lit;
            const Instance instance{model, color, {litShading ? 1.0f : 0.0f, Shape(kind), 0.0f, 0.0f}};
            // Alpha just short of one still counts as solid, so it is spared the sorting and the
            // draw call of its own.
            if (color.a < 0.999f)
                blended.push_back(
                    {glm::length(glm::vec3(model[3]) - cameraPosition), blended.size(), key, instance});
            else
                opaque[static_cast<std::size_t>(key)].push_back(instance);
            if (!material)
                break;
        }
    }

    gl.Enable(GL_DEPTH_TEST);
    gl.DepthMask(GL_TRUE);
    // The height of a pixel in world units for an orthographic camera: 10 units of height give
    // projection[1][1] = 0.2, and over 1000 pixels 2 / (0.2 * 1000) = 0.01. In perspective it
    // holds at a distance of one unit. The maximum avoids dividing by a height of zero.
    const float worldPerPixel = 2.0f / (projection[1][1] * static_cast<float>(std::max(h, 1)));
    for (Program* program : {&lit, &ball}) {
        Use(*program);
        gl.UniformMatrix4fv(program->Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                            glm::value_ptr(viewProjection));
        gl.Uniform3fv(program->Uniform(gl, "uCameraPosition"), 1, glm::value_ptr(cameraPosition));
        gl.Uniform3fv(program->Uniform(gl, "uCameraForward"), 1, glm::value_ptr(cameraForward));
        gl.Uniform1f(program->Uniform(gl, "uOrthographic"), camera.orthographic() ? 1.0f : 0.0f);
        // From the upper left, on the camera's side.
        const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 0.75f, -0.6f));
        gl.Uniform3fv(program->Uniform(gl, "uLightDirection"), 1, glm::value_ptr(light));
    }
    // Uniforms go to the program in use, and that is ball because it comes last in the loop above.
    // Changing that order would send these two elsewhere.
    gl.Uniform3fv(ball.Uniform(gl, "uCameraUp"), 1, glm::value_ptr(cameraUp));
    gl.Uniform1f(ball.Uniform(gl, "uWorldPerPixel"), worldPerPixel);

    // The solid world's fully covered pixels first, then its edge pixels over what lies behind them.
    for (EdgePass pass : {EdgePass::Inside, EdgePass::Edges}) {
        // The edge pass tests depth but does not write it, so soft edges do not block what is
        // drawn later. Writing stays off for the see-through meshes, sprites and particles too:
        // solid things hide them, but they do not hide each other.
        gl.DepthMask(pass == EdgePass::Inside ? GL_TRUE : GL_FALSE);
        for (int key = 0; key < kMeshKeys; ++key) {
            const auto& list = opaque[static_cast<std::size_t>(key)];
            if (!list.empty())
                DrawInstances(key, list.data(), list.size(), pass);
        }
    }
    // Not stable_sort: that takes a buffer each frame.
    std::sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) {
        // The order found breaks ties, so equal depths do not swap from frame to frame and
        // flicker.
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    // One draw for each, since instances of different meshes have to be interleaved by depth.
    for (const Blended& item : blended)
        DrawInstances(item.key, &item.instance, 1, EdgePass::All);
    gl.BindVertexArray(0);

    Sprites(viewProjection);
    Particles(view, viewProjection);
    // Clearing obeys the depth mask, so leaving it off would keep the next frame from clearing its
    // depth buffer.
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LESS);
    // The canvases and the next background are layered by drawing order alone.
    gl.Disable(GL_DEPTH_TEST);
}

// Draws the sprites in the order they were enabled, not by distance. The corners are put in world
// space here, so sprites with the same texture share a draw as long as they follow each other.
void GlRenderer::Impl::Sprites(const glm::mat4& viewProjection) {
    if (SpriteRenderer::enabledRenderers().empty())
        return;
    BeginQuads(viewProjection);
    for (SpriteRenderer* sprite : SpriteRenderer::enabledRenderers()) {
        const glm::mat4 model = sprite->gameObject().transform().localToWorldMatrix();
        const glm::vec2 h = sprite->size() * 0.5f;
        auto corner = [&](float x, float y) { return glm::vec3(model * glm::vec4(x, y, 0.0f, 1.0f)); };
        const GLuint texture = sprite->sprite().empty() ? white : Texture(sprite->sprite()).id;
        PushQuad({corner(-h.x, -h.y), corner(h.x, -h.y), corner(h.x, h.y), corner(-h.x, h.y)}, {0, 0}, {1, 1},
                 sprite->color(), texture);
    }
    FlushQuads();
}

// Draws the playing systems as squares turned to the camera. The whole effect is recomputed from
// the system's time: each particle's birth, direction and speed follow from its index and the
// system's seed.
void GlRenderer::Impl::Particles(const glm::mat4& view, const glm::mat4& viewProjection) {
    const glm::mat4 cameraToWorld = glm::inverse(view);
    const glm::vec3 right = glm::normalize(glm::vec3(cameraToWorld[0]));
    const glm::vec3 up = glm::normalize(glm::vec3(cameraToWorld[1]));
    bool begun = false;
    for (ParticleSystem* system : ParticleSystem::enabledSystems()) {
        if (!system->isPlaying())
            continue;
        if (!begun) {
            BeginQuads(viewProjection);
            // Adds the particles' light to the picture and leaves the alpha already there alone.
            // Sums do not depend on order, so particles need no sorting.
            gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            begun = true;
        }
        const ParticleSettings& s = system->settings();
        const float t = system->time();
        const glm::vec3 origin = system->gameObject().transform().position();
        // The address sets systems apart and stays the same while the system lives. The seed must
        // not vary between frames, or every particle would jump.
        const auto seed = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(system) >> 4);
        // No particle is born after the duration, but those already born live on.
        const float emitUntil = std::min(t, s.duration);
        // With a burst of 5, a rate of 10 and a time of 1 within the duration, 5 + 10 = 15
        // particles are considered. Index 7 is the third from the rate, born at (7 - 5) / 10 = 0.2
        // and so 0.8 old. Particles that have died still count towards the limit of 2000.
        const int fromRate = s.rateOverTime > 0.0f ? static_cast<int>(emitUntil * s.rateOverTime) : 0;
        const int count = std::min(s.burstCount + fromRate, 2000);
        // Particles follow from their birth time alone, so nothing needs keeping between frames.
        for (int i = 0; i < count; ++i) {
            const float born =
                i < s.burstCount ? 0.0f : static_cast<float>(i - s.burstCount) / s.rateOverTime;
            const float age = t - born;
            if (age < 0.0f || age >= s.startLifetime)
                continue;
            // Two seeds for each particle: k gives its angle, k + 1 its speed, which lies between
            // 0.6 and 1 times the start speed.
            const auto k = seed * 7919u + static_cast<std::uint32_t>(i) * 2u;
            const float angle = Unit(k) * 6.2831853f;
            const float speed = s.startSpeed * (0.6f + 0.4f * Unit(k + 1));
            const glm::vec3 direction{std::cos(angle), std::sin(angle), 0.0f};
            // Position by the formula for constant acceleration, measured from where the system is
            // now, so particles already in the air move along with it.
            const glm::vec3 p = origin + direction * speed * age +
                                glm::vec3(0.0f, -9.81f * s.gravityModifier * 0.5f * age * age, 0.0f);
            const float life = 1.0f - age / s.startLifetime;
            glm::vec4 color = s.material ? s.material->color() * s.startColor : s.startColor;
            // Fades evenly to nothing over the lifetime. PushQuad premultiplies, so the added
            // light fades with the alpha.
            color.a *= life;
            const float half = s.startSize * 0.5f;
            PushQuad({p - right * half - up * half, p + right * half - up * half,
                      p + right * half + up * half, p - right * half + up * half},
                     {0, 0}, {1, 1}, color, dot);
        }
    }
    // Asked to prepare with nothing playing: one particle of no colour in the particles' draw state,
    // which adds nothing to the frame.
    if (prepareEffects && !begun) {
        BeginQuads(viewProjection);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        begun = true;
        const glm::vec3 at = glm::vec3(cameraToWorld[3]) - glm::normalize(glm::vec3(cameraToWorld[2]));
        PushQuad({at - right - up, at + right - up, at + right + up, at - right + up}, {0, 0}, {1, 1},
                 glm::vec4(0.0f), dot);
    }
    // Also cleared when real particles were drawn, as they have just used the same draw state.
    prepareEffects = false;
    if (begun) {
        // Sent while the adding blend is still set; after that the usual one returns for the
        // canvases.
        FlushQuads();
        gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// Lays the text out in drawable pixels, so that glyphs are made at the size they are shown, and
// divides by the scale to place them in canvas units. A font size of 40 at scale 0.5 is laid out
// at 20 pixels.
void GlRenderer::Impl::DrawText(const std::string& s, int fontSize, bool bold, TextAnchor anchor,
                                const Rect& rect, glm::vec4 color, float scale) {
    if (s.empty() || !text->error().empty())
        return;
    const int pixels = static_cast<int>(std::lround(static_cast<float>(fontSize) * scale));
    gl::TextLayout& layout = textLayout;
    text->Lay(s, pixels, bold, layout);
    // Texts wrap between words to fit their rectangle's width.
    const float maxWidth = rect.size().x * scale;
    // The half pixel of tolerance keeps a text that just fits from wrapping because of rounding.
    if (layout.size.x > maxWidth + 0.5f)
        text->Lay(Wrapped(s, pixels, bold, maxWidth), pixels, bold, layout);
    if (layout.quads.empty())
        return;
    // The anchor's values run row by row through a grid of three by three: 4 gives column 1 and
    // row 1, the centre.
    const int a = static_cast<int>(anchor);
    const int column = a % 3;  // left, centre, right
    const int row = a / 3;     // upper, middle, lower
    const float height = layout.size.y / scale;
    float top = rect.max.y;
    if (row == 1)
        top = rect.center().y + height * 0.5f;
    else if (row == 2)
        top = rect.min.y + height;
    // Whole pixels keep the glyphs sharp.
    auto snap = [scale](float v) { return std::round(v * scale) / scale; };
    top = snap(top);
    const GLuint texture = text->texture();
    // Light text gets a soft shadow so that it stays readable over the light sky.
    const bool shadowed = glm::dot(glm::vec3(color), glm::vec3(0.299f, 0.587f, 0.114f)) > 0.7f;
    const glm::vec2 shadowOffset =
        glm::vec2(1.0f, -1.0f) * std::max(1.5f, static_cast<float>(fontSize) * 0.04f);
    const glm::vec4 shadowColor{0.05f, 0.08f, 0.2f, 0.35f * color.a};
    // Every shadow first, so that no shadow falls on a neighbouring glyph.
    for (int pass = shadowed ? 0 : 1; pass < 2; ++pass) {
        for (const gl::GlyphQuad& q : layout.quads) {
            const std::size_t line = std::min(static_cast<std::size_t>(q.min.y / layout.lineHeight + 0.5f),
                                              layout.lineWidths.size() - 1);
            // Each line is aligned by its own width, not by that of the whole text.
            const float width = layout.lineWidths[line] / scale;
            float left = rect.min.x;
            if (column == 1)
                left = rect.center().x - width * 0.5f;
            else if (column == 2)
                left = rect.max.x - width;
            left = snap(left);
            // The layout measures down from the top of the text while canvas y rises, so the
            // glyph's lower edge comes from q.max.y.
            const glm::vec2 min{left + q.min.x / scale, top - q.max.y / scale};
            const glm::vec2 max{left + q.max.x / scale, top - q.min.y / scale};
            if (pass == 0)
                PushRect(min + shadowOffset, max + shadowOffset, q.uvMin, q.uvMax, shadowColor, texture);
            else
                PushRect(min, max, q.uvMin, q.uvMax, color, texture);
        }
    }
}

// Returns the text with its line breaks from the table, wrapping it again when the size, weight or
// width differs from last time. There is one entry for each text. The reference points into the
// table, so it has to be used before the next call, which may clear it.
const std::string& GlRenderer::Impl::Wrapped(const std::string& s, int pixels, bool bold, float maxWidth) {
    // Texts that come and go (counters, names) must not make the table grow without end.
    constexpr std::size_t kMaxWrappings = 256;
    auto it = wrappings.find(s);
    if (it == wrappings.end()) {
        if (wrappings.size() >= kMaxWrappings)
            wrappings.clear();
        it = wrappings.emplace(s, Wrapping{}).first;
    }
    Wrapping& w = it->second;
    // Empty lines mark an entry just made; DrawText does not come here with an empty text.
    if (w.lines.empty() || w.pixels != pixels || w.bold != bold || w.maxWidth != maxWidth)
        w = {pixels, bold, maxWidth, text->Wrap(s, pixels, bold, maxWidth)};
    return w.lines;
}

// Every graphic in drawing order; the last one that covers the whole canvas, if any, hides the
// world and the graphics before it.
std::optional<std::size_t> GlRenderer::Impl::CollectGraphics() {
    graphics.clear();
    std::optional<std::size_t> cover;
    EventSystem::ForEachGraphic([this, &cover](Graphic& graphic, const Rect& rect) {
        // The index is taken before the graphic is added, so it is the cover's own, and drawing
        // starts with the cover itself. A later cover replaces an earlier one.
        if (CoversCanvas(graphic, rect))
            cover = graphics.size();
        graphics.push_back({&graphic, rect});
    });
    return cover;
}

// Draws the collected graphics from the given index on, in order, as later ones lie on top.
// Graphics that are fully transparent, or neither image nor text, put nothing into the batch.
void GlRenderer::Impl::Ui(std::size_t first) {
    const float scale = Box().Scale();
    const glm::mat4 canvas = glm::ortho(0.0f, Letterbox::kCanvasSize.x, 0.0f, Letterbox::kCanvasSize.y);
    BeginQuads(canvas);
    for (std::size_t i = first; i < graphics.size(); ++i) {
        Graphic& graphic = *graphics[i].graphic;
        const Rect& rect = graphics[i].rect;
        if (graphic.color().a <= 0.0f)
            continue;
        if (auto* image = dynamic_cast<Image*>(&graphic)) {
            PushImage(*image, rect);
        } else if (auto* label = dynamic_cast<Text*>(&graphic)) {
            // Large sizes are titles.
            DrawText(label->text(), label->fontSize(), label->fontSize() >= 64, label->alignment(), rect,
                     label->color(), scale);
        }
    }
    FlushQuads();
}

// Draws the host's own items over the canvases, in canvas units. An item with text is a centred
// label; one without is a box with rounded corners, its radius held to half of the shorter side.
void GlRenderer::Impl::Overlay() {
    if (overlay.empty())
        return;
    const float scale = Box().Scale();
    BeginQuads(glm::ortho(0.0f, Letterbox::kCanvasSize.x, 0.0f, Letterbox::kCanvasSize.y));
    for (const OverlayItem& item : overlay) {
        const Rect rect{item.min, item.max};
        if (item.text.empty())
            PushRounded(rect, std::min(item.radius, std::min(rect.size().x, rect.size().y) * 0.5f),
                        item.color);
        else
            DrawText(item.text, item.fontSize, item.fontSize >= 64, TextAnchor::MiddleCenter, rect,
                     item.color, scale);
    }
    FlushQuads();
}

void GlRenderer::Impl::Frame() {
    drawCalls = 0;
    // Forgets which program was bound, so the first Use of the frame really binds one even if
    // other code changed it since.
    boundProgram = 0;
    // Clearing obeys the scissor, so it has to be off for the bars beside the canvas to turn
    // black.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Viewport(0, 0, drawable.x, drawable.y);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Enable(GL_BLEND);
    // The source is taken whole because its colour is already multiplied by alpha.
    gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.Disable(GL_CULL_FACE);
    CanvasViewport();
    const std::optional<std::size_t> cover = CollectGraphics();
    // Without a cover the sky is drawn even when there is no main camera. With one, neither sky
    // nor world is touched, so a request to prepare effects waits for a later frame that draws the
    // world.
    if (!cover) {
        Background();
        if (const Camera* camera = Camera::main()) {
            World(*camera);
            CanvasViewport();
        }
    }
    // Starts at the cover, as everything before it would be painted over.
    Ui(cover.value_or(0));
    Overlay();
    gl.Disable(GL_SCISSOR_TEST);
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs Impl as a complete type.
GlRenderer::~GlRenderer() = default;

// Starts reading and shrinking pictures beside the frames, so that Texture finds them ready. It
// makes no GL calls; the upload is left to the first draw. Names already being prepared are
// skipped.
void GlRenderer::DecodeAhead(const std::vector<std::string>& sprites) {
    auto& ahead = PicturesAhead();
    for (const std::string& sprite : sprites) {
        if (ahead.count(sprite))
            continue;
        auto levels = std::make_shared<std::vector<gl::Picture>>();
        // The task holds its own copies of the name and the shared pointer, so it depends neither
        // on the caller's list nor on the map entry.
        std::future<void> done = RunAside([sprite, levels] { *levels = SpriteLevels(sprite); });
        ahead.emplace(sprite, PictureAhead{std::move(levels), std::move(done)});
    }
}

// Returns nullptr with the reason in error when setting up fails; dropping impl then frees what
// had been made. The context has to be current already.
std::unique_ptr<GlRenderer> GlRenderer::Create(GlProcLoader loader, std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->Init(loader, error))
        return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

void GlRenderer::Render() {
    impl_->Frame();
}

void GlRenderer::PrepareEffects() {
    // Only a note: Particles acts on it, and clears it, in the next frame that draws the world.
    impl_->prepareEffects = true;
}

void GlRenderer::SetDrawable(glm::ivec2 drawablePixels) {
    // Kept at one pixel or more in each direction, since the canvas scale comes from this size and
    // DrawText divides by that scale.
    impl_->drawable = glm::max(drawablePixels, glm::ivec2(1));
}

void GlRenderer::SetOverlay(std::vector<OverlayItem> items) {
    impl_->overlay = std::move(items);
}

// Reads the canvas area, without the bars, from the framebuffer as it stands, so it belongs after
// Render and before the buffers are swapped. The drawable size must still be the one the frame was
// drawn with.
bool GlRenderer::Screenshot(const std::filesystem::path& path, std::string& error) {
    Impl& m = *impl_;
    const glm::ivec4 area = m.CanvasArea();
    const int x = area.x, y = area.y, w = area.z, h = area.w;
    gl::Picture picture{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    m.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m.gl.ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    // GL rows run from the bottom; PNG rows from the top.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from both ends towards the middle; with an odd height the middle row stays where
    // it is.
    for (int r = 0; r < h / 2; ++r) {
        std::uint8_t* a = &picture.rgba[static_cast<std::size_t>(r) * stride];
        std::uint8_t* b = &picture.rgba[static_cast<std::size_t>(h - 1 - r) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    // Blending may leave any alpha in the framebuffer; the saved picture is made fully opaque.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        picture.rgba[i] = 255;
    if (!gl::WritePng(path, picture)) {
        error = "could not write " + path.string();
        return false;
    }
    return true;
}

const std::string& GlRenderer::version() const {
    return impl_->version;
}

// Draws sent since the latest frame began; Frame sets the count back to zero.
int GlRenderer::drawCalls() const {
    return impl_->drawCalls;
}

}  // namespace engine
