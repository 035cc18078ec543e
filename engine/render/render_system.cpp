/*
 * Turns the engine's running scene into a picture, once open() has made a renderer. present() and
 * renderOffscreen() share drawFrame(), which fills the draw list, lets the fader work on it, runs
 * the overlay drawers and hands both results to the renderer. fixedStep() feeds the motion history
 * that drawFrame() blends from when interpolation is on.
 */
#include "engine/render/render_system.h"

#include "engine/base/log.h"
#include "engine/core/engine.h"

namespace engine {

RenderSystem::RenderSystem(Log& log) : log_(log) {}

RenderSystem::~RenderSystem() = default;

bool RenderSystem::open(Window& window, RendererConfig renderer, std::string& error) {
    // Software rasterisers pay for every sample; Mesa rounds 1 up to 4, so 0 it is.
    if (window.softwareRenderer()) renderer.samples = 0;
    // The half-size effects layer is for the software rasteriser's fill; it copies the depth
    // down with a scaled blit, which some GPU drivers (ANGLE on Direct3D) refuse.
    else
        renderer.halfSizeEffectsCover = 0.0f;
    // On failure a first open leaves window_ and parts_ null, so present() returns early;
    // drawFrame() dereferences parts_ whenever renderer_ is set.
    renderer_ = Renderer::create(models_, renderer, error);
    if (!renderer_) return false;
    window_ = &window;
    parts_ = std::make_unique<PartTable>(models_);
    return true;
}

// Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
// drawer.
int RenderSystem::addOverlayDrawer(OverlayDrawer drawer) {
    drawers_.emplace_back(nextId_, std::move(drawer));
    return nextId_++;
}

void RenderSystem::removeOverlayDrawer(int id) {
    std::erase_if(drawers_, [id](const auto& d) { return d.first == id; });
}

void RenderSystem::runOverlayDrawers(int width, int height) {
    overlay_.clear();
    overlay_.setSize(width, height);
    // Iterates over a copy, so a drawer may add or remove drawers while running; the change shows
    // from the next run.
    const auto current = drawers_;
    for (const auto& [id, fn] : current)
        if (fn) fn(overlay_);
}

void RenderSystem::fixedStep(Engine& engine, float) {
    if (renderer_ && interpolate_) motion_.recordStep(engine);
}

void RenderSystem::drawFrame(const Engine& engine, int width, int height, float fraction) {
    if (!renderer_) return;
    if (interpolate_)
        gatherScene(engine, models_, *parts_, list_, &motion_, fraction);
    else
        gatherScene(engine, models_, *parts_, list_);
    fader_.update(list_, engine.time().unscaledTime);
    // insert().second is true only for a new name, so a model missing in every frame is logged
    // once.
    for (const std::string& name : list_.unknownModels)
        if (warnedModels_.insert(name).second)
            log_.write("warn", "MeshRenderer: no model named \"" + name + "\"");
    runOverlayDrawers(width, height);
    renderer_->draw(list_, overlay_, width, height);
}

void RenderSystem::present(const Engine& engine, float fraction) {
    if (!window_) return;
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    drawFrame(engine, w, h, fraction);
    if (renderer_) renderer_->present(w, h);
}

void RenderSystem::renderOffscreen(const Engine& engine, int width, int height) {
    drawFrame(engine, width, height, engine.time().fixedStepFraction);
}

// Without a renderer the image comes back as constructed, with no pixels read.
RgbaImage RenderSystem::capture() {
    RgbaImage image;
    if (renderer_) image.pixels = renderer_->readPixels(image.width, image.height);
    return image;
}

} // namespace engine
