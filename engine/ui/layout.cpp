/*
 * Turns the objects under the canvases into one flat list of pixel rectangles in draw order, and
 * answers input questions from that same list. The outermost canvases are gathered, sorted and
 * walked parent first in canvas units; the modal rule then filters the finished list. Nothing is
 * cached: each reachability query lays everything out again, so it follows the current state of
 * the objects.
 */
#include "engine/ui/layout.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/modal.h"
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFor(const Vec2& screen) const {
    const float rw = std::max(referenceResolution.x, 1.0f);
    const float rh = std::max(referenceResolution.y, 1.0f);
    // Keeps log2 off zero and negative sizes, and gives the caller a scale it can divide by.
    if (screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    // Blending in log space keeps a window twice as wide and half as high at scale 1.
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a 1280 x 720 reference, a 2560 x 720 window and a blend of 0.5 this is 1 * 0.5 + 0 *
    // 0.5, a scale of about 1.41.
    const float logScale = std::log2(screen.x / rw) * (1.0f - m) + std::log2(screen.y / rh) * m;
    return std::exp2(logScale);
}

Rect RectTransform::place(const Rect& parent) const {
    const Vec2 aMin = parent.min + parent.size * Vec2(anchorMin.x, anchorMin.y);
    const Vec2 aMax = parent.min + parent.size * Vec2(anchorMax.x, anchorMax.y);
    const Vec2 size = (aMax - aMin) + Vec2(sizeDelta.x, sizeDelta.y);
    const Vec2 piv(pivot.x, pivot.y);
    const Vec2 anchorPoint = aMin + (aMax - aMin) * piv;
    Rect r;
    // Anchors 0 to 1 across a 1280 unit parent with a sizeDelta of -40 give a width of 1240; a
    // centred pivot puts the left edge at 640 - 620 = 20.
    r.min = anchorPoint + Vec2(anchoredPosition.x, anchoredPosition.y) - size * piv;
    r.size = glm::max(size, Vec2(0.0f));
    return r;
}

namespace {

/// The one panel at a time rule: what the topmost shown modal panel leaves of `nodes`.
void applyModal(std::vector<UiNode>& nodes) {
    std::size_t top = nodes.size();
    const ModalPanel* panel = nullptr;
    // Later nodes draw on top, so the first live panel met from the back is the topmost.
    for (std::size_t i = nodes.size(); i-- > 0;)
        if (const ModalPanel* m = nodes[i].object->getComponent<ModalPanel>(); m && m->isLive()) {
            top = i;
            panel = m;
            break;
        }
    if (!panel) return;
    const Object& modal = *nodes[top].object;
    std::vector<UiNode> kept;
    kept.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The panel's own ancestors come before it and are dropped or dimmed too; its contents
        // stay put because their rectangles are already computed.
        UiNode n = nodes[i];
        // In draw order a panel's contents follow it, so only what comes before is beneath.
        if (i < top && !n.object->isDescendantOf(modal)) {
            if (!panel->dimBeneath) continue;
            n.dimmed = true;
        }
        kept.push_back(n);
    }
    nodes = std::move(kept);
}

void layoutTree(Object& o, const Rect& parentUnits, float scale, std::vector<UiNode>& out) {
    if (!o.activeInHierarchy()) return;
    const RectTransform* rt = o.getComponent<RectTransform>();
    const Rect units = rt ? rt->place(parentUnits) : parentUnits;
    // Only the stored copy is in pixels; children get the unscaled rectangle, or the scale would
    // compound at each level.
    out.push_back(UiNode{&o, Rect{units.min * scale, units.size * scale}, scale});
    for (const auto& child : o.children())
        layoutTree(*child, units, scale, out);
}

} // namespace

std::vector<UiNode> layoutCanvases(const std::vector<Object*>& roots, const Vec2& screen) {
    std::vector<const Canvas*> canvases;
    for (Object* root : roots)
        if (root && root->activeInHierarchy())
            if (const Canvas* c = root->getComponent<Canvas>()) canvases.push_back(c);
    // Stable, so canvases with equal sortOrder keep the order of `roots`.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<UiNode> nodes;
    for (const Canvas* c : canvases) {
        const float scale = c->scaleFor(screen);
        layoutTree(c->object(), Rect{Vec2(0.0f), screen / scale}, scale, nodes);
    }
    applyModal(nodes);
    return nodes;
}

bool reachable(Engine& engine, const Object& o) {
    if (!o.activeInHierarchy()) return false;
    // The order decides, not the size: any screen will do.
    for (const UiNode& n : layoutCanvases(canvasRoots(engine), Vec2(1280.0f, 720.0f)))
        if (n.object == &o) return !n.dimmed;
    return false;
}

bool canPress(Engine& engine, const std::string& path) {
    const Object* o = engine.findObject(path);
    const Button* b = o ? o->getComponent<Button>() : nullptr;
    return b && b->isLive() && b->interactable && reachable(engine, *o);
}

std::vector<Object*> canvasRoots(Engine& engine) {
    std::vector<Object*> roots;
    auto visit = [&](Object& o) {
        // Nested canvases are laid out with their parent.
        if (!o.getComponent<Canvas>()) return;
        // A nested canvas listed as a root would have its widgets laid out twice.
        for (Object* p = o.parent(); p; p = p->parent())
            if (p->getComponent<Canvas>()) return;
        roots.push_back(&o);
    };
    // The active scene goes first, so at equal sortOrder persistent canvases draw above it.
    if (Scene* s = engine.activeScene()) s->forEachObject(visit);
    engine.persistentScene().forEachObject(visit);
    return roots;
}

} // namespace engine
