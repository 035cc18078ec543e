#pragma once
// The 2D layer drawn over the 3D picture: coloured and textured quads in screen pixels, for the
// UI, the font atlas and the on-screen controls. It only collects what to draw, so UI code and
// its tests run without a GL context; the renderer draws it after the 3D pass and clears it.

#include "engine/base/math.h"

#include <cstdint>
#include <vector>

namespace engine {

/// A rectangle in screen pixels, origin at the top left, y down.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

/// Texture coordinates of a quad's corners: (u0, v0) at its top left, (u1, v1) at its bottom
/// right; v = 0 is the first row of the uploaded pixels.
struct UvRect {
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
};

/// Rgba8: four bytes a texel, drawn as colour times texel. Alpha8: one byte a texel (a font
/// atlas), drawn as the quad's colour with its alpha times the texel.
enum class TextureFormat { Rgba8, Alpha8 };

/// 0 is the built-in plain white texture: a quad with it is a flat colour.
using TextureId = std::uint32_t;

struct OverlayQuad {
    ScreenRect rect;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    TextureId texture = 0;
    UvRect uv;
    /// Turn about the rectangle's centre, clockwise on screen (a steering wheel).
    float angleDegrees = 0.0f;
    /// Higher layers are drawn over lower ones; within a layer, in submission order.
    int layer = 0;
};

struct OverlayTexture {
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::Rgba8;
    std::vector<std::uint8_t> pixels;
    /// Bumped on each change so the renderer knows to upload again.
    std::uint32_t version = 0;
};

class Overlay {
public:
    /// Keeps a copy of the pixels (rows top to bottom, tightly packed). Returns 0 and keeps
    /// nothing when the size is not positive or `pixels` is null.
    TextureId createTexture(int width, int height, TextureFormat format,
                            const std::uint8_t* pixels);
    /// Replaces a texture's pixels (and size). False for an unknown id or bad size.
    bool updateTexture(TextureId id, int width, int height, const std::uint8_t* pixels);
    /// Null for 0 and unknown ids.
    const OverlayTexture* texture(TextureId id) const;
    std::size_t textureCount() const { return textures_.size(); }

    void quad(const OverlayQuad& q) { quads_.push_back(q); }
    void quad(const ScreenRect& rect, const Vec4& color, TextureId texture = 0,
              const UvRect& uv = {}, int layer = 0) {
        quads_.push_back(OverlayQuad{rect, color, texture, uv, 0.0f, layer});
    }

    /// The quads in the order they are drawn: by layer, then as submitted.
    std::vector<OverlayQuad> drawOrder() const;
    const std::vector<OverlayQuad>& quads() const { return quads_; }
    void clear() { quads_.clear(); }

    /// The size of the picture being drawn, in pixels (set by the renderer before the drawers
    /// run; 1280 x 720 when nothing draws).
    int width() const { return width_; }
    int height() const { return height_; }
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    std::vector<OverlayTexture> textures_; ///< id i + 1 at index i
    std::vector<OverlayQuad> quads_;
    int width_ = 1280;
    int height_ = 720;
};

} // namespace engine
