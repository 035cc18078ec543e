#pragma once
// The picture side of the game, as an engine subsystem: the 2D layer, the models and the
// renderer, drawing into the window the windowed platform owns (window_platform.h). Headless
// runs may have one without a window (the overlay still works, for tests); windowed and
// screenshot runs open its renderer over the platform's window.
//
// A windowed frame: the platform's pumpEvents (its listeners see every SDL event), the engine's
// tick, then present() as one of the frame's outputs: gather the scene, thin out what stands
// between the camera and its focus, draw shadows, models and sky, run the overlay drawers and
// draw the 2D layer, copy to the window; the platform's present() then shows it.

#include "engine/core/frame_output.h"
#include "engine/core/subsystem.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/model.h"
#include "engine/render/occlusion.h"
#include "engine/render/overlay.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Log;

class RenderSystem : public Subsystem, public FrameOutput {
public:
    using OverlayDrawer = std::function<void(Overlay&)>;

    explicit RenderSystem(Log& log);
    ~RenderSystem() override;

    /// The models renderers may name (load them before opening the window).
    void setModels(ModelLibrary models) { models_ = std::move(models); }
    const ModelLibrary& models() const { return models_; }

    /// Opens the renderer over `window`, which must outlive it (the platform's window does: the
    /// engine's platform outlasts its subsystems). False with `error` set (one line) when the
    /// renderer cannot be made.
    bool open(Window& window, RendererConfig renderer, std::string& error);
    bool isOpen() const { return renderer_ != nullptr; }
    Window* window() const { return window_; }
    Renderer* renderer() const { return renderer_.get(); }

    // ---- 2D layer ----
    Overlay& overlay() { return overlay_; }
    int addOverlayDrawer(OverlayDrawer drawer);
    void removeOverlayDrawer(int id);
    /// Sets the overlay's size and runs the drawers (render() does this each frame).
    void runOverlayDrawers(int width, int height);

    // ---- Frames ----
    /// Draws the engine's running scene at the window's size into the window's back buffer,
    /// bodies blended `fraction` of the way between their last two steps.
    void present(const Engine& engine, float fraction) override;
    /// Draws at a given size without showing it (screenshots at a fixed size), blended by the
    /// engine's `Time::fixedStepFraction`.
    void renderOffscreen(const Engine& engine, int width, int height);
    /// The last frame drawn.
    RgbaImage capture();
    const DrawList& drawList() const { return list_; }

    /// After each physics step: notes where the bodies are, for drawing between steps.
    void fixedStep(Engine& engine, float dt) override;
    void sceneUnloading(Engine&, Scene&) override {
        motion_.clear();
        fader_.clear();
    }
    /// Drawing between steps blends bodies' poses by the fraction (on by default; screenshots
    /// of a fixed frame keep it, the clock being fixed).
    void setInterpolation(bool on) { interpolate_ = on; }

private:
    void drawFrame(const Engine& engine, int width, int height, float fraction);

    Log& log_;
    ModelLibrary models_;
    Window* window_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Overlay overlay_;
    DrawList list_;
    MotionHistory motion_;
    OcclusionFader fader_;
    bool interpolate_ = true;
    std::unique_ptr<PartTable> parts_;
    std::vector<std::pair<int, OverlayDrawer>> drawers_;
    int nextId_ = 1;
    std::set<std::string> warnedModels_;
};

} // namespace engine
