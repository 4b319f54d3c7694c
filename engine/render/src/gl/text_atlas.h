#pragma once

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gl/gl_functions.h"

namespace engine::gl {

// One glyph of laid-out text: pixels from the block's top-left (y down) and its atlas corners.
struct GlyphQuad {
    glm::vec2 min;
    glm::vec2 max;
    glm::vec2 uvMin;
    glm::vec2 uvMax;
};

// Text laid out in pixels: glyph quads and the size of the whole block.
struct TextLayout {
    std::vector<GlyphQuad> quads;
    glm::vec2 size{0.0f};
    // Width of each line, for alignment.
    std::vector<float> lineWidths;
    float lineHeight = 0.0f;
};

// Glyphs rasterised by SDL2_ttf on demand into one texture (white, alpha premultiplied).
class TextAtlas {
  public:
    static constexpr int kSize = 1024;

    explicit TextAtlas(const Functions& gl);
    ~TextAtlas();
    TextAtlas(const TextAtlas&) = delete;
    TextAtlas& operator=(const TextAtlas&) = delete;

    // Empty when fonts load; otherwise why not.
    const std::string& error() const { return error_; }
    GLuint texture() const { return texture_; }
    // Lines split at '\n', each starting at x = 0.
    TextLayout Lay(const std::string& utf8, int pixelSize, bool bold);
    // The same written over `layout`, whose memory a caller keeps from frame to frame.
    void Lay(const std::string& utf8, int pixelSize, bool bold, TextLayout& layout);
    // The text with '\n' put between words wherever a line would grow wider than `maxWidth`
    // pixels; a single word wider than that keeps its own line.
    std::string Wrap(const std::string& utf8, int pixelSize, bool bold, float maxWidth);

  private:
    struct Glyph {
        glm::vec2 size{0.0f};
        glm::vec2 uvMin{0.0f};
        glm::vec2 uvMax{0.0f};
        float advance = 0.0f;
    };
    using Key = std::tuple<bool, int, std::uint32_t>;

    TTF_Font* Font(int pixelSize, bool bold);
    const Glyph& GlyphFor(TTF_Font* font, int pixelSize, bool bold, std::uint32_t codepoint);
    void Clear();

    const Functions& gl_;
    GLuint texture_ = 0;
    std::string error_;
    bool ttfStarted_ = false;
    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    std::map<Key, Glyph> glyphs_;
    int penX_ = 0;
    int penY_ = 0;
    int rowHeight_ = 0;
};

}  // namespace engine::gl
