#include "engine/render/render_system.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <SDL2/SDL.h>

namespace engine {

RenderSystem::RenderSystem(Log& log) : log_(log) {}

RenderSystem::~RenderSystem() {
    // The renderer's GL objects go before the context that holds them.
    renderer_.reset();
    window_.reset();
}

bool RenderSystem::open(const WindowConfig& window, RendererConfig renderer, std::string& error,
                        Window::Failure& failure) {
    window_ = Window::open(window, error, failure);
    if (!window_) return false;
    // Software rasterisers pay for every sample; Mesa rounds 1 up to 4, so 0 it is.
    if (window_->softwareRenderer()) renderer.samples = 0;
    renderer_ = Renderer::create(models_, renderer, error);
    if (!renderer_) {
        failure = Window::Failure::NoOpenGL33;
        window_.reset();
        return false;
    }
    parts_ = std::make_unique<PartTable>(models_);
    return true;
}

int RenderSystem::addEventListener(EventListener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void RenderSystem::removeEventListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void RenderSystem::dispatchEvent(const SDL_Event& event) {
    // A listener may add or remove listeners; it sees the list as it was.
    const auto current = listeners_;
    for (const auto& [id, fn] : current)
        if (fn) fn(event);
}

void RenderSystem::pumpEvents() {
    if (window_) window_->pumpEvents([this](const SDL_Event& e) { dispatchEvent(e); });
}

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
    window_->swap();
}

void RenderSystem::renderOffscreen(const Engine& engine, int width, int height) {
    drawFrame(engine, width, height, engine.time().fixedStepFraction);
}

RgbaImage RenderSystem::capture() {
    RgbaImage image;
    if (renderer_) image.pixels = renderer_->readPixels(image.width, image.height);
    return image;
}

} // namespace engine
