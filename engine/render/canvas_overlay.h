#pragma once
// The canvases drawn over the 3D picture: the painter's quads for this frame's layout (markers
// over the world placed as this frame's camera sees it), their coverage textures uploaded to the
// overlay when new or changed.

#include "engine/ui/painter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace engine {

class CanvasFrame;
class Object;
class Overlay;
class PointerRouter;
class RenderSystem;

class CanvasOverlay {
public:
    /// `pressed` (may be null) tells which buttons a pointer holds down, drawn pressed;
    /// `focusRing` (may be empty) which one the keyboard and pad focus stands on, drawn ringed.
    CanvasOverlay(RenderSystem& render, CanvasFrame& canvases, const PointerRouter* pressed,
                  std::function<const Object*()> focusRing = {})
        : render_(render), canvases_(canvases), pressed_(pressed),
          focusRing_(std::move(focusRing)) {}

    /// Paints this frame's canvases into `overlay`, above everything else drawn there.
    void draw(Overlay& overlay);
    UiPainter& painter() { return painter_; }

    /// The overlay layer the canvases draw in: over the rest of the overlay.
    static constexpr int kLayer = 100;

private:
    RenderSystem& render_;
    CanvasFrame& canvases_;
    const PointerRouter* pressed_;
    std::function<const Object*()> focusRing_;
    UiPainter painter_;
    /// Our overlay textures by painter texture, with the version uploaded.
    std::map<UiTextureId, std::pair<std::uint32_t, std::uint64_t>> uploaded_;
};

} // namespace engine
