#pragma once
// How the canvas widgets look: laid-out widgets become textured quads in draw order, for the
// window's overlay or for a picture drawn on the CPU.
//
// Images are tinted pictures from a built-in sheet drawn in code (plain, rounded, circle, ring,
// wheel), labels are glyphs from the font atlases. A pressed button is drawn darker, a disabled
// one greyed and faded; a pointer widget is drawn as its look says (pressed, turned, a knob).
// The button the keyboard or pad would press wears a focus ring.

#include "engine/ui/font.h"
#include "engine/ui/layout.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

class PointerRouter;

/// How the frame's camera sees the world, for pictures drawn over points of it (WorldMarkers).
struct UiView {
    glm::mat4 viewProjection{1.0f}; ///< world to GL clip space
    Vec2 screen{1280.0f, 720.0f};   ///< the picture, in pixels
};

/// 0 is the sheet of built-in pictures; others are font atlases and radial fills.
using UiTextureId = int;

struct UiQuad {
    Rect rect;        ///< screen pixels, before turning
    Vec4 color{1.0f}; ///< multiplies the texture's coverage
    UiTextureId texture = 0;
    Vec2 uv0{0.0f}, uv1{1.0f}; ///< 0 to 1 in the texture
    float angleDegrees = 0.0f; ///< clockwise, about the rectangle's centre
};

/// A coverage texture: one byte a texel, rows top to bottom. `version` rises when it changes.
struct UiTexture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
    std::uint64_t version = 1;
};

/// The alpha of a circle sector growing clockwise from the top: 1 inside the first `fill` of the
/// turn (0 to 1), 0 outside, for a point `d` from the centre (y down).
bool insideRadialFill(const Vec2& d, float fill);

class UiPainter {
public:
    UiPainter();

    /// Quads of every node in order. `router` (may be null) tells which buttons are held down;
    /// `view` (may be null: then no world markers show) is the camera the frame was drawn from.
    std::vector<UiQuad> paint(const std::vector<UiNode>& nodes, const PointerRouter* router,
                              const UiView* view = nullptr);

    /// The keyboard and pad focus ring around a laid-out button: a bright frame just outside it
    /// with a dark edge, so it shows on light and dark screens alike.
    void paintFocusRing(const UiNode& n, std::vector<UiQuad>& out) const;

    /// The fonts the labels use; load them before painting (a missing font draws no text).
    FontLibrary& fonts() { return fonts_; }
    const std::map<UiTextureId, UiTexture>& textures() const { return textures_; }

private:
    struct SpriteRegion {
        Vec2 uv0, uv1;
    };
    SpriteRegion region(const std::string& sprite) const;
    void paintImage(const UiNode& n, const class Image& img, Vec4 tint, float angle,
                    std::vector<UiQuad>& out);
    void paintLabel(const UiNode& n, const class Label& label, std::vector<UiQuad>& out);
    void paintMarkers(const UiNode& n, const class WorldMarkers& m, const UiView& view,
                      std::vector<UiQuad>& out);
    UiTextureId fontTexture(const std::string& font, int pixelHeight);
    /// The texture of one image's radial fill, redrawn when its fill changes.
    UiTextureId radialTexture(const Object& image, const std::string& sprite, float fill);

    FontLibrary fonts_;
    std::map<UiTextureId, UiTexture> textures_;
    std::map<std::pair<std::string, int>, UiTextureId> fontIds_;
    struct Radial {
        UiTextureId id;
        std::string sprite;
        int step;
    };
    std::map<std::string, Radial> radials_; ///< by the image's object path
    UiTextureId next_ = 1;
};

/// Draws quads on the CPU into RGBA pixels (rows top to bottom) over `background`, as the window
/// would: for screenshots of the UI without a GPU and for tests.
std::vector<std::uint8_t> rasterise(int width, int height, const std::vector<UiQuad>& quads,
                                    const std::map<UiTextureId, UiTexture>& textures,
                                    const Vec4& background);

} // namespace engine
