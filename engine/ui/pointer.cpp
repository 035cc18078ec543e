#include "engine/ui/pointer.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

#include <algorithm>

namespace engine {

namespace {

/// Whether the object catches pointers at all: images (unless told not to), buttons and the
/// on-screen controls. Labels never do, so a button's caption does not steal its clicks.
bool catchesPointer(const Object& o) {
    if (const Image* img = o.getComponent<Image>(); img && img->isLive() && img->raycastTarget)
        return true;
    if (const Button* b = o.getComponent<Button>(); b && b->isLive()) return true;
    if (const PointerWidget* w = o.getComponent<PointerWidget>(); w && w->isLive()) return true;
    return false;
}

} // namespace

PointerHit hitTest(const std::vector<UiNode>& nodes, const Vec2& p) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        // Faded beneath a modal panel: seen, never pressed.
        if (it->dimmed || !it->rect.contains(p) || !catchesPointer(*it->object)) continue;
        PointerHit hit;
        hit.node = &*it;
        // The hit goes to the nearest button or control at or above the caught object, so an
        // icon inside a button presses the button.
        for (Object* o = it->object; o; o = o->parent()) {
            if (auto* w = o->getComponent<PointerWidget>(); w && w->isLive()) {
                hit.widget = w;
                break;
            }
            if (auto* b = o->getComponent<Button>(); b && b->isLive()) {
                hit.button = b;
                break;
            }
            if (o->getComponent<class Canvas>()) break;
        }
        return hit;
    }
    return {};
}

PointerRouter::Capture* PointerRouter::find(int pointer) {
    for (Capture& c : captures_)
        if (c.pointer == pointer) return &c;
    return nullptr;
}

const UiNode* PointerRouter::nodeAt(const std::string& path,
                                    const std::vector<UiNode>& nodes) const {
    for (const UiNode& n : nodes)
        if (n.object->path() == path) return &n;
    return nullptr;
}

void PointerRouter::down(int pointer, const Vec2& p, const std::vector<UiNode>& nodes) {
    if (find(pointer)) up(pointer, p, nodes); // a lost up: finish the old press first
    const PointerHit hit = hitTest(nodes, p);
    if (hit.widget) {
        const UiNode* n = nodeAt(hit.widget->object().path(), nodes);
        if (!n) return;
        captures_.push_back(Capture{pointer, n->object->path(), true, true});
        hit.widget->keepSink(kept_);
        // The widget's own code runs on the touch: its scene has started first, as for a press.
        hit.widget->engine().startPending();
        hit.widget->pointerDown(PointerEvent{pointer, p, n->rect, n->scale}, sink_);
    } else if (hit.button && hit.button->interactable) {
        const std::string path = hit.button->object().path();
        const bool holding = hit.button->holdable();
        captures_.push_back(Capture{pointer, path, false, true, holding});
        // A held control (the goose's attack, howl) starts its action as the finger lands.
        if (holding) sink_.down(path);
    }
}

void PointerRouter::move(int pointer, const Vec2& p, const std::vector<UiNode>& nodes) {
    Capture* c = find(pointer);
    if (!c) return;
    const UiNode* n = nodeAt(c->path, nodes);
    if (!n) return;
    if (c->isWidget) {
        if (auto* w = n->object->getComponent<PointerWidget>()) {
            w->engine().startPending();
            w->pointerMove(PointerEvent{pointer, p, n->rect, n->scale}, sink_);
        }
    } else {
        const PointerHit hit = hitTest(nodes, p);
        c->over = hit.button && hit.button->object().path() == c->path;
    }
}

void PointerRouter::up(int pointer, const Vec2& p, const std::vector<UiNode>& nodes) {
    auto it = std::find_if(captures_.begin(), captures_.end(),
                           [&](const Capture& c) { return c.pointer == pointer; });
    if (it == captures_.end()) return;
    const Capture c = *it;
    captures_.erase(it);
    if (!c.isWidget && c.holding) sink_.up(c.path); // ends the action wherever the finger is
    const UiNode* n = nodeAt(c.path, nodes);
    if (!n) return;
    if (c.isWidget) {
        if (auto* w = n->object->getComponent<PointerWidget>()) {
            w->engine().startPending();
            w->pointerUp(PointerEvent{pointer, p, n->rect, n->scale}, sink_);
        }
        return;
    }
    // A click: up over the same button it went down on, which can still be pressed.
    const PointerHit hit = hitTest(nodes, p);
    if (hit.button && hit.button->object().path() == c.path && hit.button->interactable &&
        !hit.button->bindings().empty())
        sink_.press(c.path);
}

void PointerRouter::update(float realSeconds, const std::vector<UiNode>& nodes) {
    // Captures whose widget went away were let go by the widget itself (see OnScreenControl); a
    // held button hidden under the finger is lifted (its action ends, as the button allows). A
    // control a modal panel came over is let go the same way: it is no longer to be pressed.
    std::erase_if(captures_, [&](const Capture& c) {
        const UiNode* n = nodeAt(c.path, nodes);
        if (n && !n->dimmed) return false;
        if (!c.isWidget && c.holding) sink_.up(c.path);
        if (c.isWidget && n)
            if (auto* w = n->object->getComponent<PointerWidget>()) w->cancel(sink_);
        return true;
    });
    for (const UiNode& n : nodes)
        if (auto* w = n.object->getComponent<PointerWidget>(); w && w->isLive())
            w->tick(realSeconds, sink_);
}

void PointerRouter::cancelAll(const std::vector<UiNode>& nodes) {
    for (const Capture& c : captures_)
        if (!c.isWidget && c.holding)
            sink_.up(c.path);
        else if (c.isWidget)
            if (const UiNode* n = nodeAt(c.path, nodes))
                if (auto* w = n->object->getComponent<PointerWidget>()) w->cancel(sink_);
    captures_.clear();
}

bool PointerRouter::isPressed(const Object& o) const {
    for (const Capture& c : captures_)
        if (!c.isWidget && c.over && c.path == o.path()) return true;
    return false;
}

} // namespace engine
