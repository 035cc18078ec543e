#include "engine/ui/painter.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/modal.h"
#include "engine/ui/pointer.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world_marks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// The sheet of built-in pictures: one 128-texel cell each, in a row.
enum Cell {
    kPlain = 0,
    kRounded,
    kCircle,
    kRing,
    kWheel,
    kArrow,
    kMarker,
    kDiamond,
    kStar,
    kCellCount
};
constexpr int kCell = 128;
constexpr int kSheetW = kCell * kCellCount, kSheetH = kCell;
constexpr int kRoundedRadius = 32; ///< texels, in the 128-texel rounded cell

/// Coverage of a shape at a texel centre, by signed distance (negative inside), one texel of
/// smooth edge.
float coverage(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

float roundedBoxDistance(Vec2 p, Vec2 half, float r) {
    const Vec2 q = glm::abs(p) - half + Vec2(r);
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float wheelDistance(Vec2 p) {
    const float r = glm::length(p);
    const float rim = std::abs(r - 54.0f) - 8.0f;
    const float hub = r - 14.0f;
    // Three spokes: up, and down-left and down-right (a steering wheel seen from the seat).
    float spokes = 1e9f;
    for (float deg : {0.0f, 120.0f, 240.0f}) {
        const float a = glm::radians(deg);
        const Vec2 dir(std::sin(a), -std::cos(a));
        const float along = std::clamp(glm::dot(p, dir), 0.0f, 52.0f);
        spokes = std::min(spokes, glm::length(p - dir * along) - 5.0f);
    }
    return std::min({rim, hub, spokes});
}

/// Signed distance to a closed polygon (negative inside), for the pointed pictures.
template <std::size_t N>
float polygonDistance(Vec2 p, const Vec2 (&v)[N]) {
    float d = 1e9f;
    bool inside = false;
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::length(b));
        // Crossings of a ray to the right tell inside from outside.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

float arrowDistance(Vec2 p) {
    // An arrowhead pointing up (turned to point anywhere), its base notched so the tip reads.
    const Vec2 v[] = {{0.0f, -58.0f}, {50.0f, 44.0f}, {0.0f, 22.0f}, {-50.0f, 44.0f}};
    return polygonDistance(p, v);
}

float markerDistance(Vec2 p) {
    // A fat arrow pointing down at what it marks: a shaft and a wide head, the tip at the bottom.
    const Vec2 v[] = {{-20.0f, -60.0f}, {20.0f, -60.0f}, {20.0f, -6.0f}, {52.0f, -6.0f},
                      {0.0f, 60.0f},    {-52.0f, -6.0f}, {-20.0f, -6.0f}};
    return polygonDistance(p, v);
}

float starDistance(Vec2 p) {
    // Five points, the first straight up.
    Vec2 v[10];
    for (int i = 0; i < 10; ++i) {
        const float a = glm::radians(36.0f * static_cast<float>(i));
        const float r = i % 2 == 0 ? 60.0f : 25.0f;
        v[i] = Vec2(std::sin(a) * r, -std::cos(a) * r + 4.0f);
    }
    return polygonDistance(p, v);
}

UiTexture makeSheet() {
    UiTexture t;
    t.width = kSheetW;
    t.height = kSheetH;
    t.alpha.assign(static_cast<std::size_t>(kSheetW) * kSheetH, 0);
    for (int y = 0; y < kSheetH; ++y)
        for (int x = 0; x < kSheetW; ++x) {
            const int cell = x / kCell;
            const Vec2 p(static_cast<float>(x % kCell) + 0.5f - kCell * 0.5f,
                         static_cast<float>(y) + 0.5f - kCell * 0.5f);
            float d = 0.0f;
            switch (cell) {
            case kPlain:
                d = -1.0f;
                break;
            case kRounded:
                d = roundedBoxDistance(p, Vec2(kCell * 0.5f), kRoundedRadius);
                break;
            case kCircle:
                d = glm::length(p) - 63.0f;
                break;
            case kRing:
                d = std::abs(glm::length(p) - 55.0f) - 8.0f;
                break;
            case kWheel:
                d = wheelDistance(p);
                break;
            case kArrow:
                d = arrowDistance(p);
                break;
            case kMarker:
                d = markerDistance(p);
                break;
            case kDiamond:
                d = (std::abs(p.x) + std::abs(p.y) - 60.0f) * 0.7071f;
                break;
            case kStar:
                d = starDistance(p);
                break;
            }
            t.alpha[static_cast<std::size_t>(y) * kSheetW + x] =
                static_cast<std::uint8_t>(std::lround(coverage(d) * 255.0f));
        }
    return t;
}

int cellOf(const std::string& sprite) {
    // Buttons are rounded; other pictures the game has no drawing for are plain panels.
    if (sprite == "rounded" || sprite == "button") return kRounded;
    if (sprite == "circle") return kCircle;
    if (sprite == "ring") return kRing;
    if (sprite == "wheel") return kWheel;
    if (sprite == "arrow") return kArrow;
    if (sprite == "marker") return kMarker;
    if (sprite == "diamond") return kDiamond;
    if (sprite == "star") return kStar;
    return kPlain;
}

Vec4 shade(Vec4 c, float rgb, float alpha = 1.0f) {
    return Vec4(Vec3(c) * rgb, c.w * alpha);
}

} // namespace

bool insideRadialFill(const Vec2& d, float fill) {
    if (fill >= 1.0f) return true;
    if (fill <= 0.0f) return false;
    // Clockwise from straight up, screen y down: 0 at the top, a quarter at the right.
    float turn = std::atan2(d.x, -d.y) / (2.0f * std::numbers::pi_v<float>);
    if (turn < 0.0f) turn += 1.0f;
    return turn < fill;
}

UiPainter::UiPainter() {
    textures_[0] = makeSheet();
}

UiPainter::SpriteRegion UiPainter::region(const std::string& sprite) const {
    const int cell = cellOf(sprite);
    // The plain cell is sampled well inside, so bilinear filtering never reaches a neighbour.
    if (cell == kPlain)
        return {Vec2(16.0f / kSheetW, 16.0f / kSheetH), Vec2(112.0f / kSheetW, 112.0f / kSheetH)};
    return {Vec2(static_cast<float>(cell * kCell) / kSheetW, 0.0f),
            Vec2(static_cast<float>((cell + 1) * kCell) / kSheetW, 1.0f)};
}

UiTextureId UiPainter::fontTexture(const std::string& font, int pixelHeight) {
    const auto key = std::make_pair(font, pixelHeight);
    auto it = fontIds_.find(key);
    if (it != fontIds_.end()) return it->second;
    const FontAtlas* a = fonts_.atlas(font, pixelHeight);
    if (!a) return -1;
    const UiTextureId id = next_++;
    textures_[id] = UiTexture{a->width(), a->height(), a->pixels(), 1};
    fontIds_[key] = id;
    return id;
}

UiTextureId UiPainter::radialTexture(const Object& image, const std::string& sprite, float fill) {
    // A fill in 1/256 steps: smooth to the eye, and redrawn only when a step changes.
    const int step = std::clamp(static_cast<int>(std::lround(fill * 256.0f)), 0, 256);
    auto it = radials_.find(image.path());
    if (it != radials_.end() && it->second.step == step && it->second.sprite == sprite)
        return it->second.id;
    const UiTexture& sheet = textures_.at(0);
    const int cell = cellOf(sprite);
    UiTexture t;
    t.width = t.height = kCell;
    t.alpha.assign(static_cast<std::size_t>(kCell) * kCell, 0);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const Vec2 d(x + 0.5f - kCell * 0.5f, y + 0.5f - kCell * 0.5f);
            if (!insideRadialFill(d, step / 256.0f)) continue;
            const int sx = cell == kPlain ? 64 : cell * kCell + x;
            const int sy = cell == kPlain ? 64 : y;
            t.alpha[static_cast<std::size_t>(y) * kCell + x] =
                sheet.alpha[static_cast<std::size_t>(sy) * kSheetW + sx];
        }
    if (it == radials_.end()) {
        const UiTextureId id = next_++;
        textures_[id] = std::move(t);
        radials_[image.path()] = Radial{id, sprite, step};
        return id;
    }
    UiTexture& old = textures_[it->second.id];
    t.version = old.version + 1;
    old = std::move(t);
    it->second.sprite = sprite;
    it->second.step = step;
    return it->second.id;
}

void UiPainter::paintImage(const UiNode& n, const Image& img, Vec4 tint, float angle,
                           std::vector<UiQuad>& out) {
    const Vec4 color = img.color.rgba * tint;
    if (color.w <= 0.0f || n.rect.size.x <= 0.0f || n.rect.size.y <= 0.0f) return;
    const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (img.fillMethod == "radial") {
        if (fill <= 0.0f) return;
        out.push_back(UiQuad{n.rect, color,
                             radialTexture(n.object ? *n.object : img.object(), img.sprite, fill),
                             Vec2(0.0f), Vec2(1.0f), angle});
        return;
    }
    const SpriteRegion r = region(img.sprite);
    if (img.fillMethod == "horizontal") {
        if (fill <= 0.0f) return;
        Rect rect = n.rect;
        rect.size.x *= fill;
        Vec2 uv1 = r.uv1;
        uv1.x = r.uv0.x + (r.uv1.x - r.uv0.x) * fill;
        out.push_back(UiQuad{rect, color, 0, r.uv0, uv1, angle});
        return;
    }
    if (cellOf(img.sprite) != kRounded || angle != 0.0f) {
        out.push_back(UiQuad{n.rect, color, 0, r.uv0, r.uv1, angle});
        return;
    }
    // Rounded panels in nine pieces, so the corners keep their radius at any size.
    const float corner = std::min({16.0f * n.scale, n.rect.size.x * 0.5f, n.rect.size.y * 0.5f});
    const float cu = static_cast<float>(kRoundedRadius) / kSheetW;
    const float cv = static_cast<float>(kRoundedRadius) / kSheetH;
    const float xs[4] = {n.rect.min.x, n.rect.min.x + corner, n.rect.max().x - corner,
                         n.rect.max().x};
    const float ys[4] = {n.rect.min.y, n.rect.min.y + corner, n.rect.max().y - corner,
                         n.rect.max().y};
    const float us[4] = {r.uv0.x, r.uv0.x + cu, r.uv1.x - cu, r.uv1.x};
    const float vs[4] = {r.uv0.y, r.uv0.y + cv, r.uv1.y - cv, r.uv1.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect piece{Vec2(xs[i], ys[j]), Vec2(xs[i + 1] - xs[i], ys[j + 1] - ys[j])};
            if (piece.size.x <= 0.0f || piece.size.y <= 0.0f) continue;
            out.push_back(
                UiQuad{piece, color, 0, Vec2(us[i], vs[j]), Vec2(us[i + 1], vs[j + 1]), 0.0f});
        }
}

void UiPainter::paintLabel(const UiNode& n, const Label& label, std::vector<UiQuad>& out) {
    if (label.text().empty() || label.color.rgba.w <= 0.0f) return;
    std::string error;
    if (!fonts_.has(label.font) && !fonts_.load(label.font, error)) return;
    const TextAlign align = label.alignment == "left"    ? TextAlign::Left
                            : label.alignment == "right" ? TextAlign::Right
                                                         : TextAlign::Center;
    const TextLayout t =
        fonts_.layout(label.font, label.text(), n.rect, label.fontSize * n.scale, align);
    const UiTextureId tex = fontTexture(label.font, t.pixelHeight);
    if (tex < 0) return;
    for (const GlyphQuad& g : t.glyphs)
        out.push_back(UiQuad{g.screen, label.color.rgba, tex, g.uv0, g.uv1, 0.0f});
}

void UiPainter::paintMarkers(const UiNode& n, const WorldMarkers& m, const UiView& view,
                             std::vector<UiQuad>& out) {
    if (m.marks().empty()) return;
    // Each picture on a dark shadow a little larger, so it reads on sky and asphalt alike.
    auto picture = [&](const std::string& sprite, Vec2 centre, float size, Vec4 color,
                       float angle) {
        const SpriteRegion r = region(sprite);
        const float shadow = size * 1.22f;
        out.push_back(UiQuad{Rect{centre - Vec2(shadow * 0.5f), Vec2(shadow)},
                             Vec4(0.05f, 0.05f, 0.08f, 0.55f * color.w), 0, r.uv0, r.uv1, angle});
        out.push_back(
            UiQuad{Rect{centre - Vec2(size * 0.5f), Vec2(size)}, color, 0, r.uv0, r.uv1, angle});
    };
    const float size = m.size * n.scale;
    bool anyShown = false;
    for (const WorldMarkers::Mark& mark : m.marks()) {
        const auto p = projectToScreen(view.viewProjection, mark.position, view.screen);
        if (!p || !n.rect.contains(*p)) continue;
        anyShown = true;
        // The picture's tip (its bottom) on the point; where it would cover the top row (a far
        // target sits near the horizon, under the HUD) turned over, under the target's foot.
        const auto foot = projectToScreen(view.viewProjection, mark.base, view.screen);
        if (p->y - size < n.rect.min.y + m.topClear * n.scale && foot)
            picture(m.sprite, *foot + Vec2(0.0f, size * 0.5f), size, mark.color, 180.0f);
        else
            picture(m.sprite, *p - Vec2(0.0f, size * 0.5f), size, mark.color, 0.0f);
    }
    if (anyShown || !m.edgeArrow) return;
    const WorldMarkers::Mark& first = m.marks().front();
    const EdgeArrow a =
        edgeArrowToward(view.viewProjection, first.position, view.screen, m.edgeMargin * n.scale);
    picture(m.arrowSprite, a.position, m.arrowSize * n.scale, first.color, a.angleDegrees);
}

std::vector<UiQuad> UiPainter::paint(const std::vector<UiNode>& nodes, const PointerRouter* router,
                                     const UiView* view) {
    std::vector<UiQuad> out;
    for (const UiNode& n : nodes) {
        const Object& o = *n.object;
        const std::size_t first = out.size();
        if (const auto* marks = o.getComponent<WorldMarkers>(); marks && marks->isLive() && view)
            paintMarkers(n, *marks, *view, out);
        Vec4 tint(1.0f);
        if (const Button* b = o.getComponent<Button>(); b && b->isLive()) {
            if (!b->interactable)
                tint = shade(tint, 0.55f, 0.6f);
            else if (router && router->isPressed(o))
                tint = shade(tint, 0.7f);
        }
        // Controls show what the game is given from any device: a pedal held by a key is drawn
        // down, the wheel turns with the steering a key or a pad gives.
        const PointerWidget* widget = o.getComponent<PointerWidget>();
        const WidgetLook look = widget ? widget->look() : WidgetLook{};
        if (look.pressed) tint = shade(tint, 0.7f);
        if (const Image* img = o.getComponent<Image>(); img && img->isLive())
            paintImage(n, *img, tint, look.angleDegrees, out);
        if (look.knob && widget->isLive()) {
            // The knob: a third of the pad, travelling to the pad's edge.
            const Vec2 half = n.rect.size * 0.5f;
            const Vec2 knobSize = n.rect.size * 0.4f;
            const Vec2 c =
                n.rect.center() + Vec2(look.knob->x, -look.knob->y) * (half - knobSize * 0.5f);
            const SpriteRegion r = region("circle");
            const Vec4 knobColor =
                look.knobHeld ? Vec4(1.0f, 1.0f, 1.0f, 0.95f) : Vec4(1.0f, 1.0f, 1.0f, 0.75f);
            out.push_back(
                UiQuad{Rect{c - knobSize * 0.5f, knobSize}, knobColor, 0, r.uv0, r.uv1, 0.0f});
        }
        if (const Label* label = o.getComponent<Label>(); label && label->isLive())
            paintLabel(n, *label, out);
        // Faded beneath a modal panel: there, but plainly not what to press now.
        if (n.dimmed)
            for (std::size_t q = first; q < out.size(); ++q)
                out[q].color.w *= kDimmedAlpha;
    }
    return out;
}

void UiPainter::paintFocusRing(const UiNode& n, std::vector<UiQuad>& out) const {
    const SpriteRegion plain = region("");
    auto frame = [&](const Rect& r, float w, const Vec4& color) {
        for (const Rect& side :
             {Rect{r.min, {r.size.x, w}}, Rect{{r.min.x, r.max().y - w}, {r.size.x, w}},
              Rect{{r.min.x, r.min.y + w}, {w, r.size.y - 2.0f * w}},
              Rect{{r.max().x - w, r.min.y + w}, {w, r.size.y - 2.0f * w}}})
            out.push_back(UiQuad{side, color, 0, plain.uv0, plain.uv1, 0.0f});
    };
    // White between two dark bands: it stands out on the yellow, blue and dark buttons and on
    // the sky and the panels around them.
    const float w = std::max(3.0f, 6.0f * n.scale);
    const float edge = std::max(2.0f, 2.5f * n.scale);
    const float gap = std::max(1.0f, 1.5f * n.scale);
    const Rect inner{n.rect.min - Vec2(gap), n.rect.size + Vec2(2.0f * gap)};
    const float across = 2.0f * edge + w;
    const Rect outer{inner.min - Vec2(across), inner.size + Vec2(2.0f * across)};
    const Rect bright{outer.min + Vec2(edge), outer.size - Vec2(2.0f * edge)};
    frame(outer, across, Vec4(0.06f, 0.05f, 0.1f, 0.9f));
    frame(bright, w, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

// ---- Drawing on the CPU ----

namespace {

float sample(const UiTexture& t, Vec2 uv) {
    // Bilinear, texel centres at half-texel offsets, edges clamped.
    const float fx = uv.x * t.width - 0.5f, fy = uv.y * t.height - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - x0, ay = fy - y0;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, t.width - 1);
        y = std::clamp(y, 0, t.height - 1);
        return t.alpha[static_cast<std::size_t>(y) * t.width + x] / 255.0f;
    };
    const float top = at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax;
    const float bottom = at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

} // namespace

std::vector<std::uint8_t> rasterise(int width, int height, const std::vector<UiQuad>& quads,
                                    const std::map<UiTextureId, UiTexture>& textures,
                                    const Vec4& background) {
    std::vector<Vec4> px(static_cast<std::size_t>(width) * height, background);
    for (const UiQuad& q : quads) {
        auto tex = textures.find(q.texture);
        if (tex == textures.end() || q.rect.size.x <= 0.0f || q.rect.size.y <= 0.0f) continue;
        const float a = glm::radians(q.angleDegrees);
        const float ca = std::cos(a), sa = std::sin(a);
        const Vec2 c = q.rect.center(), half = q.rect.size * 0.5f;
        // The turned rectangle's bounding box on the screen.
        const float ex = std::abs(ca) * half.x + std::abs(sa) * half.y;
        const float ey = std::abs(sa) * half.x + std::abs(ca) * half.y;
        const int x0 = std::max(0, static_cast<int>(std::floor(c.x - ex)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(c.x + ex)));
        const int y0 = std::max(0, static_cast<int>(std::floor(c.y - ey)));
        const int y1 = std::min(height, static_cast<int>(std::ceil(c.y + ey)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec2 d = Vec2(x + 0.5f, y + 0.5f) - c;
                // Into the quad's own frame: turn back by its angle (clockwise on screen).
                const Vec2 local(ca * d.x + sa * d.y, -sa * d.x + ca * d.y);
                const Vec2 f = (local + half) / q.rect.size;
                if (f.x < 0.0f || f.y < 0.0f || f.x >= 1.0f || f.y >= 1.0f) continue;
                const float cover = sample(tex->second, q.uv0 + (q.uv1 - q.uv0) * f);
                const float alpha = q.color.w * cover;
                if (alpha <= 0.0f) continue;
                Vec4& dst = px[static_cast<std::size_t>(y) * width + x];
                dst = Vec4(Vec3(q.color) * alpha + Vec3(dst) * (1.0f - alpha),
                           alpha + dst.w * (1.0f - alpha));
            }
    }
    std::vector<std::uint8_t> out(px.size() * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        for (int k = 0; k < 4; ++k)
            out[i * 4 + k] =
                static_cast<std::uint8_t>(std::lround(std::clamp(px[i][k], 0.0f, 1.0f) * 255.0f));
    return out;
}

} // namespace engine
