/*
 * Turns UTF-8 text into textured quads, rasterising each glyph once into a single square texture
 * that fills row by row. Lay decodes code points, asks GlyphFor for each one's cached rectangle
 * and advance, and places the quads along a pen position. GlyphFor draws and uploads missing
 * glyphs, and empties the atlas when no row is left, which invalidates texture coordinates handed
 * out before. Wrap measures candidate lines through Lay, so wrapping also fills the atlas.
 * Construction, drawing of new glyphs and destruction call GL, so they need its context current.
 */
#include "gl/text_atlas.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::gl {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Each glyph goes up with a ring of clear texels this wide, so that filtering at its edge reads
// nothing of the texture's unset memory or of a neighbour.
constexpr int kPadding = 1;

// Next code point of UTF-8 text; malformed bytes read as U+FFFD.
std::uint32_t NextCodepoint(const std::string& s, std::size_t& i) {
    // The index moves past the lead byte before any check, so even malformed input makes progress
    // and a caller's loop ends.
    const auto b = static_cast<unsigned char>(s[i++]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80)
        return b;
    // The lead byte's high bits give the number of continuation bytes, and its remaining low bits
    // start the value.
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        cp = b & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // A missing or wrong continuation byte is not consumed, so the next call starts decoding
        // at it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives 233,
        // which is é.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

// Failure is reported through error_ rather than thrown. Both default faces are opened at size 32
// as a probe, and stay cached for later use.
TextAtlas::TextAtlas(const Functions& gl) : gl_(gl) {
    if (TTF_Init() != 0) {
        error_ = std::string("SDL2_ttf did not start: ") + TTF_GetError();
        return;
    }
    ttfStarted_ = true;
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Clear();
    if (!Font(32, false) || !Font(32, true))
        error_ = std::string("the default fonts did not open: ") + TTF_GetError();
}

TextAtlas::~TextAtlas() {
    // Fonts must be closed before TTF_Quit, which ends the library they belong to.
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    if (texture_)
        gl_.DeleteTextures(1, &texture_);
    if (ttfStarted_)
        TTF_Quit();
}

// Resets the texture, the glyph cache and the pen together, because cached coordinates mean
// nothing once the storage is replaced. References returned by GlyphFor dangle afterwards.
void TextAtlas::Clear() {
    // Allocated, not filled: only the glyphs' own rectangles and their rings are ever sampled.
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glyphs_.clear();
    penX_ = penY_ = rowHeight_ = 0;
}

// Opens a font per size and weight on first use and keeps it until destruction. A failed open
// returns null and is not cached, so the next request tries again.
TTF_Font* TextAtlas::Font(int pixelSize, bool bold) {
    const auto key = std::make_pair(bold, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end())
        return it->second;
    TTF_Font* font = TTF_OpenFont(bold ? kBoldFont : kRegularFont, pixelSize);
    if (font) {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        fonts_[key] = font;
    }
    return font;
}

// The returned reference survives later insertions, as map nodes do not move, but not a Clear, so
// read it before asking for another glyph.
const TextAtlas::Glyph& TextAtlas::GlyphFor(TTF_Font* font, int pixelSize, bool bold,
                                            std::uint32_t codepoint) {
    const Key key{bold, pixelSize, codepoint};
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return it->second;
    Glyph glyph;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) == 0)
        glyph.advance = static_cast<float>(advance);
    // A space gets no bitmap: its size stays zero and only its advance counts.
    SDL_Surface* rendered = codepoint == ' '
                                ? nullptr
                                : TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
    // On a little-endian machine this format lays the bytes out as R, G, B, A, which is why alpha
    // is read at offset 3 below.
    SDL_Surface* surface =
        rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (rendered)
        SDL_FreeSurface(rendered);
    if (surface) {
        const int w = surface->w, h = surface->h;
        const int ringW = w + 2 * kPadding, ringH = h + 2 * kPadding;
        // Starts a new row below the tallest glyph of the current one. With the pen at 1010, a
        // 20-pixel glyph needs 22 with its ring, and 1032 exceeds 1024.
        if (penX_ + ringW > kSize) {
            penX_ = 0;
            penY_ += rowHeight_;
            rowHeight_ = 0;
        }
        if (penY_ + ringH > kSize) {
            // Full: start over; this frame may show stale glyphs for what was laid out already.
            Clear();
        }
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(ringW) * ringH * 4, 0);
        for (int y = 0; y < h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t a = row[x * 4 + 3];
                std::uint8_t* out =
                    &pixels[(static_cast<std::size_t>(y + kPadding) * ringW + x + kPadding) * 4];
                // Coverage goes into all four channels, which is white with its alpha already
                // multiplied in.
                out[0] = out[1] = out[2] = out[3] = a;
            }
        }
        gl_.BindTexture(GL_TEXTURE_2D, texture_);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, penX_, penY_, ringW, ringH, GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels.data());
        // The coordinates skip the ring: a glyph placed at pen x 22 starts at texel 23, so its
        // left edge is 23/1024.
        const glm::vec2 corner(static_cast<float>(penX_ + kPadding), static_cast<float>(penY_ + kPadding));
        glyph.size = {static_cast<float>(w), static_cast<float>(h)};
        glyph.uvMin = corner / static_cast<float>(kSize);
        glyph.uvMax = (corner + glyph.size) / static_cast<float>(kSize);
        penX_ += ringW;
        rowHeight_ = std::max(rowHeight_, ringH);
        SDL_FreeSurface(surface);
    }
    // A glyph that could not be drawn is cached too, with zero size, so it is not attempted on
    // every layout.
    return glyphs_.emplace(key, glyph).first->second;
}

TextLayout TextAtlas::Lay(const std::string& utf8, int pixelSize, bool bold) {
    TextLayout layout;
    Lay(utf8, pixelSize, bold, layout);
    return layout;
}

// Clearing the vectors keeps their capacity for reuse. The reset comes before the font check, so a
// failure leaves an empty layout and not the previous text.
void TextAtlas::Lay(const std::string& utf8, int pixelSize, bool bold, TextLayout& layout) {
    layout.quads.clear();
    layout.lineWidths.clear();
    layout.size = glm::vec2(0.0f);
    layout.lineHeight = 0.0f;
    pixelSize = std::clamp(pixelSize, 4, 400);
    TTF_Font* font = error_.empty() ? Font(pixelSize, bold) : nullptr;
    if (!font)
        return;
    layout.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t cp = NextCodepoint(utf8, i);
        if (cp == '\n') {
            layout.lineWidths.push_back(x);
            x = 0.0f;
            y += layout.lineHeight;
            // Kerning must not reach across a line break, so the first glyph of a line has no
            // predecessor.
            previous = 0;
            continue;
        }
        if (previous)
            x += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, previous, cp));
        const Glyph& glyph = GlyphFor(font, pixelSize, bold, cp);
        if (glyph.size.x > 0.0f)
            layout.quads.push_back({{x, y}, {x + glyph.size.x, y + glyph.size.y}, glyph.uvMin, glyph.uvMax});
        x += glyph.advance;
        previous = cp;
    }
    // The last line is added even when empty, so the maximum below always has an element. "a\n"
    // therefore counts as two lines, and empty text as one.
    layout.lineWidths.push_back(x);
    layout.size = {*std::max_element(layout.lineWidths.begin(), layout.lineWidths.end()),
                   layout.lineHeight * static_cast<float>(layout.lineWidths.size())};
}

// Greedy: a word joins the current line if the whole line still fits when laid out, so kerning is
// included. Without a usable font every width is 0 and a non-negative limit adds no breaks.
std::string TextAtlas::Wrap(const std::string& utf8, int pixelSize, bool bold, float maxWidth) {
    std::string out;
    std::size_t lineStart = 0;  // in `out`
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t end = utf8.find_first_of(" \n", i);
        const std::string word = utf8.substr(i, end == std::string::npos ? std::string::npos : end - i);
        const std::string candidate = out.substr(lineStart) + (out.size() > lineStart ? " " : "") + word;
        // A line's first word is never broken off, which lets an overlong word stand alone. If
        // "one two" fits but "one two three" does not, the break replaces the space before
        // "three".
        if (out.size() > lineStart && Lay(candidate, pixelSize, bold).size.x > maxWidth) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        if (end == std::string::npos)
            break;
        if (utf8[end] == '\n') {
            out += '\n';
            lineStart = out.size();
        }
        i = end + 1;
    }
    return out;
}

}  // namespace engine::gl
