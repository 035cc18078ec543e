/*
 * Turns a font name and a string into positioned glyph quads. FontLibrary::load finds the file,
 * tries a bake to prove its bytes and keeps them; layout then decodes the text, asks atlas for a
 * bake at the wanted height, wraps and measures, and goes down in size until the text fits. A font
 * has to be loaded before atlas or layout can use it, since neither reads the disk. Bakes stay
 * cached by name and height, including those of sizes that layout tried and gave up.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

// Our own copy of the implementation, private to this file, so no other user of stb clashes.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

std::vector<std::filesystem::path> fontFolders() {
    return {"/usr/share/fonts/truetype/dejavu"};
}

std::optional<std::filesystem::path> findFont(std::string_view name) {
    // A plain file name only: a font named in content never reaches outside the fonts folders.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.front() == '.')
        return std::nullopt;
    for (const auto& folder : fontFolders()) {
        std::filesystem::path p = folder / (std::string(name) + ".ttf");
        // The error code overload makes an unreadable folder count as "not here" instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

namespace {

// Both ends are included, hence the + 1 where bake counts a range: 0x20 to 0x7e is 95 glyphs.
struct Range {
    char32_t first, last;
};
// Printable ASCII, Latin-1 letters and the arrow triangles the controls use.
constexpr Range kRanges[] = {{0x20, 0x7e},     {0xa0, 0xff},     {0x25b2, 0x25b2},
                             {0x25b6, 0x25b6}, {0x25bc, 0x25bc}, {0x25c0, 0x25c0}};

} // namespace

std::unique_ptr<FontAtlas> FontAtlas::bake(const std::vector<unsigned char>& data,
                                           int pixelHeight) {
    stbtt_fontinfo info;
    if (data.empty() || stbtt_GetNumberOfFonts(data.data()) < 1 ||
        !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return nullptr;
    auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
    atlas->pixelHeight_ = pixelHeight;
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelHeight));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    atlas->ascent_ = std::round(ascent * scale);
    atlas->lineHeight_ = std::round((ascent - descent + gap) * scale);

    // Grow the atlas until every range fits.
    for (int side = 256; side <= 4096; side *= 2) {
        // The sides tried are 256, 512, 1024, 2048 and 4096; if the glyphs do not fit the last
        // one, the bake returns null.
        atlas->width_ = atlas->height_ = side;
        atlas->pixels_.assign(static_cast<std::size_t>(side) * side, 0);
        stbtt_pack_context pack;
        // Stride 0 means tightly packed rows, and the padding of 1 keeps a texel between
        // neighbouring glyphs.
        if (!stbtt_PackBegin(&pack, atlas->pixels_.data(), side, side, 0, 1, nullptr))
            return nullptr;
        bool fits = true;
        // Glyphs placed in a smaller try point at places in an atlas that no longer exists.
        atlas->glyphs_.clear();
        for (const Range& r : kRanges) {
            const int count = static_cast<int>(r.last - r.first + 1);
            std::vector<stbtt_packedchar> chars(static_cast<std::size_t>(count));
            if (!stbtt_PackFontRange(&pack, data.data(), 0, static_cast<float>(pixelHeight),
                                     static_cast<int>(r.first), count, chars.data())) {
                fits = false;
                break;
            }
            for (int i = 0; i < count; ++i) {
                const stbtt_packedchar& pc = chars[static_cast<std::size_t>(i)];
                atlas->glyphs_[r.first + static_cast<char32_t>(i)] = Glyph{
                    pc.x0, pc.y0, pc.x1, pc.y1, pc.xoff, pc.yoff, pc.xoff2, pc.yoff2, pc.xadvance};
            }
        }
        // Reached after a failed range too, since the break leaves only the inner loop; the
        // packer's memory is released on each try.
        stbtt_PackEnd(&pack);
        if (fits) return atlas;
    }
    return nullptr;
}

// The fallback '?' lies in the first baked range, so a finished atlas has a glyph for any code
// point.
const FontAtlas::Glyph* FontAtlas::find(char32_t c) const {
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) it = glyphs_.find(U'?');
    return it == glyphs_.end() ? nullptr : &it->second;
}

float FontAtlas::advance(char32_t c) const {
    const Glyph* g = find(c);
    return g ? g->advance : 0.0f;
}

bool FontAtlas::glyph(char32_t c, float& x, float baseline, GlyphQuad& out) const {
    const Glyph* g = find(c);
    if (!g) return false;
    // Whole pixels: glyphs baked at their drawn size stay sharp only on the pixel grid.
    const float px = std::round(x);
    // The pen keeps its fraction and only the drawn position is rounded, so errors do not add up
    // along a line: from 10.4 with an advance of 7.3 the glyph is drawn at 10, and the next, from
    // 17.7, at 18. The pen moves before the blank test, so a space still takes its width.
    x += g->advance;
    if (g->x1 <= g->x0 || g->y1 <= g->y0) return false;
    out.screen.min = Vec2(px + g->xoff, baseline + g->yoff);
    out.screen.size = Vec2(g->xoff2 - g->xoff, g->yoff2 - g->yoff);
    out.uv0 = Vec2(static_cast<float>(g->x0) / width_, static_cast<float>(g->y0) / height_);
    out.uv1 = Vec2(static_cast<float>(g->x1) / width_, static_cast<float>(g->y1) / height_);
    return true;
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell how many bytes follow; -1 marks a byte that cannot start a
        // character, such as a stray continuation byte.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask drops the length bits, then each following byte adds six bits: C3 A9 gives 3,
        // then 3 * 64 + 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xc0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3f);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Skips only the lead byte, so a good character right after it is not lost: C3 41
            // reads as U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool FontLibrary::load(std::string_view name, std::string& error) {
    if (has(name)) return true;
    const auto path = findFont(name);
    if (!path) {
        error = "font \"" + std::string(name) + "\" is not in the fonts folder " +
                fontFolders().front().string();
        return false;
    }
    std::ifstream in(*path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A file that fails to open is caught here; an empty one passes and is refused by the bake
    // below.
    if (!in.eof() && !in) {
        error = "font file " + path->string() + " cannot be read";
        return false;
    }
    // A trial at the smallest size layout uses, thrown away at once: only bytes that can be baked
    // get into files_.
    if (!FontAtlas::bake(bytes, 8)) {
        error = "font file " + path->string() + " is not a TrueType font";
        return false;
    }
    files_.emplace(std::string(name), std::move(bytes));
    return true;
}

const FontAtlas* FontLibrary::atlas(std::string_view name, int pixelHeight) {
    auto file = files_.find(name);
    if (file == files_.end()) return nullptr;
    auto key = std::make_pair(std::string(name), pixelHeight);
    auto it = atlases_.find(key);
    if (it == atlases_.end())
        it = atlases_.emplace(key, FontAtlas::bake(file->second, pixelHeight)).first;
    // The library keeps ownership; the pointer stays good while other sizes are added, as each
    // atlas has its own allocation.
    return it->second.get();
}

namespace {

/// Breaks `text` into lines no wider than `width` at spaces (a word longer than the line stands
/// alone); '\n' always breaks.
std::vector<std::u32string> wrap(const FontAtlas& a, const std::u32string& text, float width) {
    // Starts with one empty line, so even an empty text counts as one line.
    std::vector<std::u32string> lines(1);
    float lineWidth = 0.0f;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\n') {
            lines.emplace_back();
            lineWidth = 0.0f;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != U' ' && text[end] != U'\n')
            ++end;
        std::u32string word = text.substr(i, end - i);
        float wordWidth = 0.0f;
        for (char32_t c : word)
            wordWidth += a.advance(c);
        const float space = lines.back().empty() ? 0.0f : a.advance(U' ');
        // On a width of 100, a line of 60, a space of 5 and a word of 40 make 105, so the word
        // starts a new line. An empty line takes its word whatever the width, and layout's own
        // width test then notices the overflow.
        if (!lines.back().empty() && lineWidth + space + wordWidth > width) {
            lines.emplace_back();
            lineWidth = 0.0f;
        } else if (!lines.back().empty()) {
            lines.back().push_back(U' ');
            lineWidth += space;
        }
        lines.back() += word;
        lineWidth += wordWidth;
        i = end;
        // Runs of spaces shrink to one, and those at a line's start or end vanish. For a text that
        // begins with a space the word above is empty, and this loop is what moves on.
        while (i < text.size() && text[i] == U' ')
            ++i;
    }
    return lines;
}

float widthOf(const FontAtlas& a, const std::u32string& line) {
    float w = 0.0f;
    for (char32_t c : line)
        w += a.advance(c);
    return w;
}

} // namespace

TextLayout FontLibrary::layout(std::string_view font, std::string_view text, const Rect& box,
                               float pixelHeight, TextAlign align) {
    TextLayout out;
    const std::u32string codes = decodeUtf8(text);
    int px = std::max(8, static_cast<int>(std::lround(pixelHeight)));
    const FontAtlas* a = nullptr;
    std::vector<std::u32string> lines;
    for (;;) {
        a = atlas(font, px);
        // For a font that is not loaded the result is empty, with a pixel height of 0.
        if (!a) return out;
        lines = wrap(*a, codes, box.size.x);
        float widest = 0.0f;
        for (const auto& l : lines)
            widest = std::max(widest, widthOf(*a, l));
        const bool fits =
            lines.size() * a->lineHeight() <= box.size.y + 0.5f && widest <= box.size.x + 0.5f;
        // At 8 pixels the text is taken as it is, even if it runs past the box. From 40 the sizes
        // go 36, 33, 30, 27, 25 and so on.
        if (fits || px <= 8) break;
        // Shrink in steps of about a tenth; each size is its own crisp bake.
        px = std::max(8, px - std::max(1, px / 10));
    }
    out.pixelHeight = px;
    out.lines = static_cast<int>(lines.size());
    const float total = lines.size() * a->lineHeight();
    // Two lines of 24 in a box 100 high start 26 below its top; a text taller than the box sticks
    // out equally above and below.
    float top = std::round(box.min.y + (box.size.y - total) * 0.5f);
    for (const auto& line : lines) {
        const float w = widthOf(*a, line);
        float x = box.min.x;
        if (align == TextAlign::Center) x += (box.size.x - w) * 0.5f;
        if (align == TextAlign::Right) x += box.size.x - w;
        x = std::round(x);
        const float baseline = top + a->ascent();
        for (char32_t c : line) {
            GlyphQuad q;
            // Blank glyphs add no quad, but the call has already moved x past them.
            if (a->glyph(c, x, baseline, q)) out.glyphs.push_back(q);
        }
        top += a->lineHeight();
    }
    return out;
}

} // namespace engine
