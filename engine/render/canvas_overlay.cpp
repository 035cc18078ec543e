/*
 * Turns the laid-out canvas nodes into textured quads and hands them to the overlay. Painting
 * comes first, then changed textures are uploaded, and the quads go out last because they find
 * their overlay texture ids in `uploaded_`, which lasts from frame to frame.
 */
#include "engine/render/canvas_overlay.h"

#include "engine/render/draw_list.h"
#include "engine/render/overlay.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas_frame.h"

namespace engine {

void CanvasOverlay::draw(Overlay& overlay) {
    // The 3D pass was gathered just before the overlay is drawn.
    UiView view;
    view.screen = canvases_.screen();
    view.viewProjection = viewProjection(render_.drawList().view, view.screen.x / view.screen.y);
    std::vector<UiQuad> quads = painter_.paint(canvases_.nodes(), pressed_, &view);
    // The ring goes over the buttons: only what stands on top of the screen can be focused.
    if (const Object* ring = focusRing_ ? focusRing_() : nullptr)
        for (const UiNode& n : canvases_.nodes())
            if (n.object == ring) painter_.paintFocusRing(n, quads);
    for (const auto& [id, tex] : painter_.textures()) {
        auto it = uploaded_.find(id);
        // A texture uploaded at version 3 is skipped while the painter still has 3; at 4 its
        // pixels are replaced under the same overlay id, so the map entry stays valid.
        if (it != uploaded_.end() && it->second.second == tex.version) continue;
        if (it == uploaded_.end()) {
            const TextureId made = overlay.createTexture(tex.width, tex.height,
                                                         TextureFormat::Alpha8, tex.alpha.data());
            uploaded_[id] = {made, tex.version};
        } else {
            overlay.updateTexture(it->second.first, tex.width, tex.height, tex.alpha.data());
            it->second.second = tex.version;
        }
    }
    for (const UiQuad& q : quads) {
        auto it = uploaded_.find(q.texture);
        // Painter ids mean nothing to the overlay, so a quad without a nonzero overlay id is left
        // out.
        if (it == uploaded_.end() || it->second.first == 0) continue;
        overlay.quad(OverlayQuad{
            ScreenRect{q.rect.min.x, q.rect.min.y, q.rect.size.x, q.rect.size.y}, q.color,
            it->second.first, UvRect{q.uv0.x, q.uv0.y, q.uv1.x, q.uv1.y}, q.angleDegrees, kLayer});
    }
}

} // namespace engine
