#include "engine/render/occlusion.h"

#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool segmentHitsBox(const Vec3& a, const Vec3& b, const Vec3& min, const Vec3& max) {
    // Slabs, one axis at a time (spelled out: a vec3 indexed at run time is a switch here).
    float t0 = 0.0f, t1 = 1.0f;
    auto slab = [&](float from, float to, float lo, float hi) {
        const float d = to - from;
        if (std::abs(d) < 1e-8f) return from >= lo && from <= hi;
        float n = (lo - from) / d, f = (hi - from) / d;
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        return t0 <= t1;
    };
    return slab(a.x, b.x, min.x, max.x) && slab(a.y, b.y, min.y, max.y) &&
           slab(a.z, b.z, min.z, max.z);
}

namespace {

bool isOrUnder(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

} // namespace

void OcclusionFader::update(DrawList& list, double now) {
    const bool smooth = last_ >= 0.0 && now >= last_ && now - last_ <= 2.0 * kFadeSeconds;
    const float step =
        smooth ? static_cast<float>(now - last_) / kFadeSeconds * (1.0f - kFadedShare) : 1.0f;
    last_ = now;

    // The sight line, from the camera to just short of what it watches.
    const ViewSetup& view = list.view;
    Vec3 from = view.position, to = view.focus;
    bool line = view.hasFocus;
    if (line) {
        const Vec3 d = to - from;
        const float length = glm::length(d);
        line = length > kShortOfFocus;
        if (line) to = from + d * ((length - kShortOfFocus) / length);
    }

    for (Faded& f : faded_) {
        f.drawn = false;
        f.inTheWay = false;
    }
    matched_.clear();
    // The line's own box first: most renderers are nowhere near it.
    const Vec3 margin(kMargin);
    const Vec3 lineMin = glm::min(from, to) - margin, lineMax = glm::max(from, to) + margin;
    for (std::size_t i = 0; i < list.renderers.size(); ++i) {
        const RendererBounds& r = list.renderers[i];
        const bool inTheWay =
            line && r.canBlockSight && r.max.x >= lineMin.x && r.min.x <= lineMax.x &&
            r.max.y >= lineMin.y && r.min.y <= lineMax.y && r.max.z >= lineMin.z &&
            r.min.z <= lineMax.z && segmentHitsBox(from, to, r.min - margin, r.max + margin) &&
            !isOrUnder(r.object, view.focusObject);
        if (!inTheWay && faded_.empty()) continue;
        // Few objects are ever faded at once: a scan beats a map here.
        auto it = std::find_if(faded_.begin(), faded_.end(),
                               [&](const Faded& f) { return f.object == r.object; });
        if (it == faded_.end()) {
            if (!inTheWay) continue;
            faded_.push_back({r.object, 1.0f, false, false});
            it = faded_.end() - 1;
        }
        it->drawn = true;
        it->inTheWay = it->inTheWay || inTheWay; // an object with two renderers fades whole
        matched_.push_back(i);
    }

    // Ease, and forget what is back to whole or no longer drawn.
    for (Faded& f : faded_) {
        const float target = f.inTheWay ? kFadedShare : 1.0f;
        f.fade =
            f.fade < target ? std::min(f.fade + step, target) : std::max(f.fade - step, target);
    }
    std::erase_if(faded_, [](const Faded& f) { return !f.drawn || f.fade >= 1.0f; });
    if (faded_.empty()) return;

    byRenderer_.assign(list.renderers.size(), 255);
    for (std::size_t i : matched_) {
        const float fade = fadeOf(list.renderers[i].object);
        byRenderer_[i] = static_cast<std::uint8_t>(fade * 255.0f + 0.5f);
    }
    for (DrawGroup& g : list.groups) {
        bool any = false;
        for (PartInstance& inst : g.instances)
            if (inst.owner < byRenderer_.size() && byRenderer_[inst.owner] != 255) {
                inst.fade = byRenderer_[inst.owner];
                any = true;
            }
        if (!any) continue;
        // Casters stay in front for the shadows; the faded ones meet in the middle.
        const auto whole = [](const PartInstance& p) { return p.fade == 255; };
        const auto begin = g.instances.begin();
        const auto split = begin + static_cast<std::ptrdiff_t>(g.casterCount);
        const auto first = std::partition(begin, split, whole);
        const auto last = std::partition(split, g.instances.end(),
                                         [](const PartInstance& p) { return p.fade != 255; });
        g.fadedFirst = static_cast<std::size_t>(first - begin);
        g.fadedCount = static_cast<std::size_t>(last - first);
    }
}

float OcclusionFader::fadeOf(const Object* object) const {
    for (const Faded& f : faded_)
        if (f.object == object) return f.fade;
    return 1.0f;
}

void OcclusionFader::clear() {
    faded_.clear();
    last_ = -1.0;
}

} // namespace engine
