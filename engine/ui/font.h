#pragma once
// Text in a TrueType font: a face is baked at the exact pixel height it is drawn at (crisp, no
// scaling blur), into an alpha atlas the painter draws glyph quads from.
//
// Fonts are named by file name without ".ttf" and looked up in the system's DejaVu folder
// (fonts-dejavu-core).

#include "engine/base/math.h"
#include "engine/ui/layout.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The file of the named font; nothing when no fonts folder holds it.
std::optional<std::filesystem::path> findFont(std::string_view name);
/// Where fonts are looked for, in order.
std::vector<std::filesystem::path> fontFolders();

/// One glyph to draw: where on the screen and where in the atlas (texels).
struct GlyphQuad {
    Rect screen;
    Vec2 uv0{0.0f}, uv1{0.0f}; ///< 0 to 1 in the atlas
};

/// A face baked at one pixel height.
class FontAtlas {
public:
    /// Bakes `fontData` (a TTF file's bytes) at `pixelHeight`; null when the data is not a font.
    static std::unique_ptr<FontAtlas> bake(const std::vector<unsigned char>& fontData,
                                           int pixelHeight);

    int pixelHeight() const { return pixelHeight_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// Coverage, one byte a texel, rows top to bottom.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    float ascent() const { return ascent_; }
    float lineHeight() const { return lineHeight_; }
    /// Horizontal advance of a code point (missing ones draw as '?').
    float advance(char32_t c) const;
    /// The glyph of `c` with its pen at (x, baseline); advances x. False for blank glyphs.
    bool glyph(char32_t c, float& x, float baseline, GlyphQuad& out) const;

private:
    struct Glyph {
        std::uint16_t x0, y0, x1, y1;
        float xoff, yoff, xoff2, yoff2, advance;
    };
    const Glyph* find(char32_t c) const;

    int pixelHeight_ = 0;
    int width_ = 0, height_ = 0;
    float ascent_ = 0.0f, lineHeight_ = 0.0f;
    std::vector<std::uint8_t> pixels_;
    std::map<char32_t, Glyph> glyphs_;
};

/// Code points of UTF-8 text; a broken sequence reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

/// A laid-out text: its glyphs and the pixel height it needed to fit.
struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    int pixelHeight = 0;
    int lines = 0;
};

enum class TextAlign { Left, Center, Right };

/// Fonts by name, each baked at the sizes asked for. Files are read once.
class FontLibrary {
public:
    /// Reads the named font; false (and `error`) when it is missing or not a font.
    bool load(std::string_view name, std::string& error);
    bool has(std::string_view name) const { return files_.count(std::string(name)) != 0; }

    /// The atlas of a loaded font at a pixel height (baked on first use); null for an unloaded
    /// font.
    const FontAtlas* atlas(std::string_view name, int pixelHeight);

    /// Lays `text` out in `box`: words wrap at the box's width, lines are centred vertically, and
    /// a text too large for the box shrinks (down to 8 px) until it fits.
    TextLayout layout(std::string_view font, std::string_view text, const Rect& box,
                      float pixelHeight, TextAlign align);

    /// Every atlas baked so far, by font and height (for upload to the screen).
    template <class Fn>
    void forEachAtlas(Fn fn) const {
        for (const auto& [key, atlas] : atlases_)
            fn(key.first, key.second, *atlas);
    }

private:
    std::map<std::string, std::vector<unsigned char>, std::less<>> files_;
    std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>> atlases_;
};

} // namespace engine
