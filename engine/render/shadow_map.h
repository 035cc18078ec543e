#pragma once
// The sun's shadow map, kept from frame to frame.
//
// It covers a square of the sun's view around the camera's focus. The square lies on a grid of
// texels fixed in the sun's view (so shadow edges stay put instead of crawling as the camera
// moves), and every caster's corners are rounded onto that grid, to the rasteriser's own
// sub-texel step, before the square is placed over them.
//
// Casters that have stood still for `restFrames` frames are kept in a map of their own that
// wraps around: the grid's texel (x, y) is always its texel (x mod size, y mod size), drawn with
// the same corners wherever the square stands. As the square steps, only the strips it uncovers
// are drawn there, over the texels that fell out of the other side. Each frame the picture's map
// is copied from it (a blit, unwrapping it into the square) and the moving casters are drawn
// over that; the next frame, the texels they covered are copied again. A kept caster that starts
// moving, comes, goes or comes to rest has its texels drawn again in the kept map. Depths only
// ever keep the nearest, so the order of the draws does not matter: the picture's map holds, to
// the bit, what clearing both maps and drawing every caster for the same square gives.
//
// Needs a current OpenGL 3.3 or ES 3.0 context.

#include "engine/base/math.h"
#include "engine/render/draw_list.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

namespace engine {

/// Where a part's vertices lie in the renderer's mesh buffer, and the box about them in the
/// model's space (centre and half sizes).
struct ShadowPart {
    int first = 0;
    int count = 0;
    Vec3 centre{0.0f};
    Vec3 half{0.0f};
};

struct ShadowMapSettings {
    int size = 1024;
    /// Side of the square in metres.
    float range = 70.0f;
    /// Frames a caster must stand still to be kept in the map.
    int restFrames = 30;
    /// The square moves in steps of this many texels.
    int stepTexels = 8;
};

/// What the last frame's shadow pass did.
struct ShadowPassStats {
    int drawCalls = 0;
    std::size_t triangles = 0;
    /// Texels cleared and drawn again (the whole map: size * size), and whether the map was
    /// copied along after the square stepped.
    std::size_t texelsRedrawn = 0;
    bool scrolled = false;
    /// Casters kept in the map and casters drawn over it this frame.
    std::size_t kept = 0;
    std::size_t moving = 0;
};

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    /// Makes the two maps and their framebuffers. `program` is the depth-only shader
    /// (shaders::kShadowVertex), owned by the caller; `meshVbo` the buffer whose vertices start
    /// with their position (three floats) every `vertexStride` bytes.
    bool init(const ShadowMapSettings& settings, unsigned program, unsigned meshVbo,
              int vertexStride, std::vector<ShadowPart> parts, std::string& error);

    /// Places this frame's square about `focus` (on the ground, seen from `sun`) and brings the
    /// map up to date with the casters of `groups` (each group's first `casterCount` instances).
    void update(const DrawList& list, const std::vector<std::size_t>& groups, const Vec3& focus);
    /// Nothing kept: the next update draws the whole map (shadows were off, or a test wants a
    /// map drawn afresh for the same square).
    void forget();

    /// The map to sample this frame, and what takes a world point to it (x, y in -1..1 across
    /// the square, z the depth in -1..1).
    unsigned texture() const { return textures_[kPicture]; }
    const glm::mat4& lightViewProjection() const { return lightViewProjection_; }
    const ShadowPassStats& stats() const { return stats_; }
    const ShadowMapSettings& settings() const { return settings_; }
    /// The square's lower-left texel on the sun's grid.
    int originX() const { return originX_; }
    int originY() const { return originY_; }

    /// Copies from the kept map to the picture's by a blit, as ES 3.0 must, even where the
    /// driver could copy between textures directly (tests run both ways).
    void copyByBlit(bool yes) { copyByBlit_ = yes; }

    /// The picture's map's depths, rows from the bottom (desktop GL only; empty on ES, which cannot
    /// read depth back).
    std::vector<std::uint32_t> readDepth() const;

private:
    /// A box of texels on the sun's grid, ends excluded.
    struct Rect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        long long area() const { return empty() ? 0 : 1LL * (x1 - x0) * (y1 - y0); }
    };
    struct Caster {
        std::uint64_t hash = 0;
        int part = 0;
        glm::mat4 world{1.0f};
        /// Frames it has stood just so before this one.
        int still = 0;
        Rect box;
    };
    /// A box drawn in the kept map: its texels on the sun's grid, within one turn of the
    /// wrap (grid texel x is the map's x - wrapX).
    struct Piece {
        Rect box;
        int wrapX = 0, wrapY = 0;
    };
    /// A run of instances of one part in the instance buffer, drawn into the kept map's piece
    /// `piece`, or (piece == number of pieces) the moving casters over the picture's map.
    struct Run {
        int piece = 0;
        int part = 0;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    static bool sameCaster(const Caster& a, const Caster& b);
    static bool casterLess(const Caster& a, const Caster& b);
    Rect boxOf(int part, const glm::mat4& world) const;
    Rect square() const;
    /// `r` within the square, added to `to`.
    void addRect(std::vector<Rect>& to, const Rect& r) const;
    static void mergeRects(std::vector<Rect>& rects);
    /// Splits a box of the square at the kept map's wrap.
    void addPieces(std::vector<Piece>& to, const Rect& r) const;
    void setLight(const Vec3& direction, const Vec3& focus);
    void gatherCasters(const DrawList& list, const std::vector<std::size_t>& groups);
    void planInstances();
    void drawKept();
    void copyToPicture();
    void drawRun(const Run& run);
    void drawMoving();

    ShadowMapSettings settings_;
    unsigned program_ = 0;
    unsigned vao_ = 0, instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0;
    /// The kept casters' map (wrapping) and the picture's map.
    enum { kKept = 0, kPicture = 1 };
    unsigned textures_[2] = {0, 0};
    unsigned fbos_[2] = {0, 0};
    /// The driver copies between textures directly (desktop GL 4.3, or its extension); else,
    /// or when asked, a blit between the maps' framebuffers (ES 3.0, WebGL 2).
    bool copyImage_ = false;
    bool copyByBlit_ = false;
    std::vector<ShadowPart> parts_;
    int uGrid_ = -1, uCentre_ = -1, uDepth_ = -1, uLightView_ = -1, uInverseHalf_ = -1;

    // The sun's view and the square.
    bool valid_ = false; ///< the map holds the kept casters (and last frame's moving ones)
    Vec3 sunDirection_{0.0f};
    glm::mat4 lightView_{1.0f};
    glm::mat4 lightViewProjection_{1.0f};
    int originX_ = 0, originY_ = 0;
    float depthCentre_ = 0.0f;

    // This frame's casters and the last frame's, sorted; those kept in the map.
    std::vector<Caster> casters_, lastCasters_, kept_, nextKept_;
    /// The boxes the moving casters were drawn over last frame.
    std::vector<Rect> dirty_, nextDirty_;
    std::size_t lastMoving_ = 0;
    /// This frame's boxes to clear and draw again in the kept map (and their pieces), and to
    /// copy from it to the picture's.
    std::vector<Rect> keptRects_, copyRects_;
    std::vector<Piece> pieces_, copyPieces_;
    /// (piece, part, caster) to draw, sorted, then the instances and the runs they make.
    struct Item {
        int piece = 0;
        int part = 0;
        std::uint32_t caster = 0;
        bool moving = false;
    };
    std::vector<Item> items_;
    std::vector<float> instances_;
    std::vector<Run> runs_;
    ShadowPassStats stats_;
};

} // namespace engine
