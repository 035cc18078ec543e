#pragma once
// Where the canvas widgets sit on the screen.
//
// A canvas is laid out in canvas units: the reference resolution (1280 x 720) scaled to the
// window, blending between matching its width and its height, so the HUD keeps its proportions
// from 16:9 to 4:3. Every object under a canvas is a rectangle: with a RectTransform it is placed
// by anchors into its parent's rectangle, without one it fills its parent. Coordinates run from
// the top-left corner, x to the right, y down; anchors (0, 0) are the parent's top-left corner
// and (1, 1) its bottom-right one.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

#include <vector>

namespace engine {

/// An axis-aligned rectangle in screen pixels.
struct Rect {
    Vec2 min{0.0f};
    Vec2 size{0.0f};

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool contains(const Vec2& p) const {
        return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
    }
    bool operator==(const Rect&) const = default;
};

/// The root of a screen's widgets.
class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    /// The screen size the layout is authored for (x, y; z unused).
    Vec3 referenceResolution{1280.0f, 720.0f, 0.0f};
    /// 0 keeps the reference width, 1 its height; between them a blend of the two.
    float matchWidthOrHeight = 0.5f;
    /// Canvases draw in rising order (a loading overlay above the HUD).
    int sortOrder = 0;
    /// Where the keyboard and pad focus starts while no panel is shown: the screen's main choice
    /// (the main menu's Play). Left out, it starts on the first button in reading order.
    Object* firstFocus = nullptr;

    /// Pixels per canvas unit in a window of `screen` pixels.
    float scaleFor(const Vec2& screen) const;

    static void describe(TypeBuilder<Canvas>& t) {
        t.field("referenceResolution", &Canvas::referenceResolution)
            .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
            .field("sortOrder", &Canvas::sortOrder)
            .field("firstFocus", &Canvas::firstFocus);
    }
};

/// A widget's rectangle, anchored in its parent's. Vectors use x and y; z is unused.
class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    /// Corners of the anchor box as fractions of the parent's rectangle.
    Vec3 anchorMin{0.5f, 0.5f, 0.0f};
    Vec3 anchorMax{0.5f, 0.5f, 0.0f};
    /// The point of the rectangle that sits on the anchor point, as fractions of its own size.
    Vec3 pivot{0.5f, 0.5f, 0.0f};
    /// Offset of the pivot from the anchor point, in canvas units.
    Vec3 anchoredPosition{0.0f};
    /// Size added to the anchor box's, in canvas units (the whole size for point anchors).
    Vec3 sizeDelta{100.0f, 100.0f, 0.0f};

    /// This rectangle inside `parent`, both in canvas units.
    Rect place(const Rect& parent) const;

    static void describe(TypeBuilder<RectTransform>& t) {
        t.field("anchorMin", &RectTransform::anchorMin)
            .field("anchorMax", &RectTransform::anchorMax)
            .field("pivot", &RectTransform::pivot)
            .field("anchoredPosition", &RectTransform::anchoredPosition)
            .field("sizeDelta", &RectTransform::sizeDelta);
    }
};

/// One shown widget rectangle, in draw order.
struct UiNode {
    Object* object = nullptr;
    Rect rect;          ///< screen pixels
    float scale = 1.0f; ///< pixels per canvas unit of its canvas
    /// Beneath a modal panel that dims: drawn faded, never hit (engine/ui/modal.h).
    bool dimmed = false;
};

/// The shown objects of every canvas under `roots` (and their descendants), laid out for a
/// window of `screen` pixels, in draw order: canvases by sort order, then tree order, parents
/// before children. Inactive objects and their subtrees are left out, and so is what the topmost
/// shown modal panel hides (engine/ui/modal.h).
std::vector<UiNode> layoutCanvases(const std::vector<Object*>& roots, const Vec2& screen);

/// The canvases of the running scene and the surviving objects, ready for layoutCanvases.
class Engine;
std::vector<Object*> canvasRoots(Engine& engine);

} // namespace engine
