#pragma once
// Keeping the goose in sight: the chase camera has no collision and the goose runs behind
// trees, lamp posts and houses. Whatever stands on the line from the camera to what it watches
// is drawn thinned out (a screen door: a fixed pattern of its pixels left out, so no blending or
// sorting), easing in and out over a fifth of a second so nothing pops. The shadows stay whole.

#include "engine/base/math.h"
#include "engine/render/draw_list.h"

#include <vector>

namespace engine {

class OcclusionFader {
public:
    /// The share of an object's pixels still drawn while it stands in the way.
    static constexpr float kFadedShare = 0.35f;
    /// Time to thin out fully or come back, in real seconds.
    static constexpr float kFadeSeconds = 0.2f;
    /// The line stops this far short of the focus: what stands right by the goose (the barrel
    /// it rams, the ground under it) is not in the way.
    static constexpr float kShortOfFocus = 1.0f;
    /// Boxes are widened by this much, so something hiding half the goose counts too.
    static constexpr float kMargin = 0.3f;

    /// Tests the list's renderers against the camera's sight line and eases each one's fade,
    /// written into its instances. `now` is the engine's real-time clock; the first frame, or
    /// one drawn long after the last, takes the fades at once (a screenshot of a single frame
    /// shows what a player would have seen).
    void update(DrawList& list, double now);
    /// Current share drawn for an object (1 when it is not faded).
    float fadeOf(const Object* object) const;
    /// Objects thinned now, or coming back.
    std::size_t fadedCount() const { return faded_.size(); }
    void clear();

private:
    struct Faded {
        const Object* object = nullptr;
        float fade = 1.0f;
        bool drawn = false; ///< among this frame's renderers
        bool inTheWay = false;
    };
    std::vector<Faded> faded_;
    std::vector<std::size_t> matched_; ///< renderers of faded objects, this frame
    std::vector<std::uint8_t> byRenderer_;
    double last_ = -1.0;
};

/// True when the segment from `a` to `b` passes through the box (its ends included).
bool segmentHitsBox(const Vec3& a, const Vec3& b, const Vec3& min, const Vec3& max);

} // namespace engine
