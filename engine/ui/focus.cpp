#include "engine/ui/focus.h"

#include "engine/core/object.h"
#include "engine/ui/modal.h"
#include "engine/ui/pointer.h"
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

bool pressable(const UiNode& n) {
    if (n.dimmed) return false;
    const Button* b = n.object->getComponent<Button>();
    return b && b->isLive() && b->interactable && !b->bindings().empty();
}

const ModalPanel* topPanel(const std::vector<UiNode>& nodes) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (const auto* m = it->object->getComponent<ModalPanel>(); m && m->isLive()) return m;
    return nullptr;
}

const UiNode* nodeOf(const Object* o, const std::vector<UiNode>& nodes) {
    if (!o) return nullptr;
    for (const UiNode& n : nodes)
        if (n.object == o) return pressable(n) ? &n : nullptr;
    return nullptr;
}

/// The first button in reading order: top row first, then from the left.
const UiNode* firstOf(const std::vector<UiNode>& nodes) {
    const UiNode* first = nullptr;
    for (const UiNode& n : nodes) {
        if (!pressable(n)) continue;
        if (!first) {
            first = &n;
            continue;
        }
        const Vec2 a = n.rect.center(), b = first->rect.center();
        if (a.y < b.y - 1.0f || (std::abs(a.y - b.y) <= 1.0f && a.x < b.x)) first = &n;
    }
    return first;
}

/// Where the focus stands before a player moved it: the panel's default, else the screen's first
/// focus, else the first button in reading order.
const UiNode* startOf(const std::vector<UiNode>& nodes) {
    if (const ModalPanel* m = topPanel(nodes)) {
        if (m->defaultButton)
            if (const UiNode* n = nodeOf(m->defaultButton, nodes)) return n;
        return firstOf(nodes);
    }
    for (const UiNode& n : nodes)
        if (const auto* c = n.object->getComponent<Canvas>(); c && c->isLive() && c->firstFocus)
            if (const UiNode* first = nodeOf(c->firstFocus, nodes)) return first;
    return firstOf(nodes);
}

} // namespace

bool UiFocus::menuOnScreen(const std::vector<UiNode>& nodes) {
    const bool panel = topPanel(nodes) != nullptr;
    bool any = false;
    for (const UiNode& n : nodes) {
        if (n.dimmed) continue;
        any = any || pressable(n);
        // Under a panel the play's controls are beyond reach, so the panel is the menu.
        if (panel) continue;
        if (const auto* w = n.object->getComponent<PointerWidget>(); w && w->isLive()) return false;
        if (const auto* b = n.object->getComponent<Button>(); b && b->isLive() && b->holdable())
            return false;
    }
    return any;
}

bool UiFocus::stepsFocus(const std::vector<UiNode>& nodes) {
    const ModalPanel* m = topPanel(nodes);
    return menuOnScreen(nodes) && !(m && m->dimBeneath);
}

std::vector<const UiNode*> UiFocus::focusable(const std::vector<UiNode>& nodes) {
    std::vector<const UiNode*> out;
    for (const UiNode& n : nodes)
        if (pressable(n)) out.push_back(&n);
    return out;
}

const Object* UiFocus::focused(const std::vector<UiNode>& nodes) const {
    // The latest place still to be pressed: a closed panel's buttons are gone, so the focus
    // falls back to where it stood before the panel opened.
    for (auto it = visited_.rbegin(); it != visited_.rend(); ++it)
        for (const UiNode& n : nodes)
            if (pressable(n) && n.object->path() == *it) return n.object;
    return nullptr;
}

const Object* UiFocus::shown(const std::vector<UiNode>& nodes) const {
    if (!menuOnScreen(nodes)) return nullptr;
    if (const Object* f = focused(nodes)) return f;
    const UiNode* d = startOf(nodes);
    return d ? d->object : nullptr;
}

void UiFocus::move(const Vec2& direction, const std::vector<UiNode>& nodes) {
    const std::vector<const UiNode*> all = focusable(nodes);
    if (all.empty()) return;
    const UiNode* from = nullptr;
    if (const Object* f = shown(nodes))
        for (const UiNode* n : all)
            if (n->object == f) from = n;
    if (!from) return;
    // Distances between the rectangles' nearest edges, so the next row is nearer than the one
    // after it even when a button of the next row sits off to the side; straying sideways costs
    // twice what going ahead does.
    const bool across = std::abs(direction.x) >= std::abs(direction.y);
    const float sign =
        across ? (direction.x >= 0.0f ? 1.0f : -1.0f) : (direction.y >= 0.0f ? 1.0f : -1.0f);
    auto gap = [](float aMin, float aMax, float bMin, float bMax) {
        return std::max({0.0f, bMin - aMax, aMin - bMax});
    };
    const Rect& f = from->rect;
    const UiNode* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const UiNode* n : all) {
        if (n == from) continue;
        const Rect& r = n->rect;
        const Vec2 d = r.center() - f.center();
        if ((across ? d.x : d.y) * sign <= 1.0f) continue; // not that way
        const float ahead = across ? gap(f.min.x, f.max().x, r.min.x, r.max().x)
                                   : gap(f.min.y, f.max().y, r.min.y, r.max().y);
        const float aside = across ? gap(f.min.y, f.max().y, r.min.y, r.max().y)
                                   : gap(f.min.x, f.max().x, r.min.x, r.max().x);
        const float score = ahead + 2.0f * aside;
        if (score < bestScore) {
            bestScore = score;
            best = n;
        }
    }
    if (best) visit(best->object->path());
}

void UiFocus::visit(const std::string& path) {
    std::erase(visited_, path);
    visited_.push_back(path);
    if (visited_.size() > kRemembered) visited_.erase(visited_.begin());
}

void UiFocus::follow(const std::vector<UiNode>& nodes) {
    const ModalPanel* top = topPanel(nodes);
    // The top panel's path into a kept string: this runs before every key press.
    top_.clear();
    if (top) top->object().appendPath(top_);
    const std::string& shown = top_;
    const auto under = [](const std::string& path, const std::string& panel) {
        return path.size() > panel.size() && path.compare(0, panel.size(), panel) == 0 &&
               path[panel.size()] == '/';
    };
    const auto forget = [&](const std::string& panel) {
        std::erase_if(visited_, [&](const std::string& p) { return under(p, panel); });
    };
    // The panels closed since: those above the one on top now (or all of them, none on top).
    const auto at = std::find(panels_.begin(), panels_.end(), shown);
    for (auto it = at == panels_.end() ? panels_.begin() : at + 1; it != panels_.end(); ++it)
        forget(*it);
    panels_.erase(at == panels_.end() ? panels_.begin() : at + 1, panels_.end());
    if (top && at == panels_.end()) {
        // Opened afresh: the ring starts on its default, not where it stood the time before.
        forget(shown);
        panels_.push_back(shown);
    }
}

std::string UiFocus::confirm(const std::vector<UiNode>& nodes) const {
    const Object* o = shown(nodes);
    return o ? o->path() : std::string();
}

std::string UiFocus::back(const std::vector<UiNode>& nodes) const {
    const ModalPanel* m = topPanel(nodes);
    const UiNode* n = m ? nodeOf(m->backButton, nodes) : nullptr;
    return n ? n->object->path() : std::string();
}

} // namespace engine
