/*
 * Keeps overlay textures as pixel copies in memory and puts the quads in drawing order. Ids are
 * one-based positions in textures_, which leaves 0 free to mean failure or no texture.
 */
#include "engine/render/overlay.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
// Widening before multiplying keeps the product out of int arithmetic; a 2 by 3 Rgba8 image takes
// 24 bytes, other formats 6.
std::size_t bytesFor(int width, int height, TextureFormat format) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
           (format == TextureFormat::Rgba8 ? 4u : 1u);
}
// Larger than any texture a GLES 3.0 device must take.
constexpr int kMaxTextureSide = 4096;
bool validSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide;
}
} // namespace

TextureId Overlay::createTexture(int width, int height, TextureFormat format,
                                 const std::uint8_t* pixels) {
    if (!pixels || !validSize(width, height)) return 0;
    OverlayTexture t;
    t.width = width;
    t.height = height;
    t.format = format;
    // The caller's buffer must hold at least bytesFor bytes, as no length is passed to check
    // against.
    t.pixels.assign(pixels, pixels + bytesFor(width, height, format));
    t.version = 1;
    textures_.push_back(std::move(t));
    return static_cast<TextureId>(textures_.size());
}

bool Overlay::updateTexture(TextureId id, int width, int height, const std::uint8_t* pixels) {
    if (id == 0 || id > textures_.size() || !pixels || !validSize(width, height)) return false;
    OverlayTexture& t = textures_[id - 1];
    t.width = width;
    t.height = height;
    // Size may change on update but the format stays as created, so new pixels must use that
    // layout.
    t.pixels.assign(pixels, pixels + bytesFor(width, height, t.format));
    ++t.version;
    return true;
}

const OverlayTexture* Overlay::texture(TextureId id) const {
    if (id == 0 || id > textures_.size()) return nullptr;
    return &textures_[id - 1];
}

std::vector<OverlayQuad> Overlay::drawOrder() const {
    std::vector<OverlayQuad> out = quads_;
    // Stability matters: quads sharing a layer keep their order from quads_.
    std::stable_sort(out.begin(), out.end(),
                     [](const OverlayQuad& a, const OverlayQuad& b) { return a.layer < b.layer; });
    return out;
}

} // namespace engine
