/*
 * Brings up SDL video, a window and an OpenGL context in that order, and tears them down in
 * reverse. Opening fills a Window step by step; `failure` is set ahead of each stage, so an early
 * return already carries its reason, and the half-filled Window's destructor frees what was made
 * so far. Size, refresh rate and swapping go to SDL on each call, while the software check reads
 * the renderer string saved during opening.
 */
#include "engine/render/window.h"

#include "engine/render/gl.h"

#include <SDL2/SDL.h>
#include <cstdlib>

namespace engine {

namespace {
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v;
}
} // namespace

bool Window::displayAvailable() {
    return envSet("SDL_VIDEODRIVER") || envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error,
                                     Failure& failure) {
    failure = Failure::NoDisplay;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    // Set only after the start-up succeeded, so the destructor gives back exactly that one, on the
    // failing returns below as well.
    w->ownsVideo_ = true;
    // SDL reads these when it creates the window and the context, so they must be set after the
    // video start-up and before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gl::kEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The renderer draws into its own framebuffer (with or without multisampling) and copies it
    // here, so the window's own buffer needs no samples.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    failure = Failure::NoOpenGL33;
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        // Say what the driver does offer, from a context of whatever version it gives.
        std::string offered = "none";
        // The attributes still hold the request that just failed; without the reset this second
        // context would ask for the same version again.
        SDL_GL_ResetAttributes();
        if (SDL_GLContext any = SDL_GL_CreateContext(w->window_)) {
            if (const GLubyte* v = glGetString(GL_VERSION))
                offered = reinterpret_cast<const char*>(v);
            SDL_GL_DeleteContext(any);
        }
        error = "this game needs OpenGL 3.3; the graphics driver offers " + offered;
        return nullptr;
    }
    if (gl::contextVersion() < gl::kNeededVersion) {
        const GLubyte* v = glGetString(GL_VERSION);
        error = std::string("this game needs OpenGL 3.3; the graphics driver offers ") +
                (v ? reinterpret_cast<const char*>(v) : "an unknown version");
        return nullptr;
    }
    failure = Failure::None;
    if (const GLubyte* r = glGetString(GL_RENDERER))
        w->renderer_ = reinterpret_cast<const char*>(r);
    // Adaptive vsync where the driver has it, else plain vsync; neither is an error.
    if (config.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    return w;
}

Window::~Window() {
    // The context goes before its window, and both before the video subsystem they live on. Each
    // step is skipped when opening never got that far.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t Window::id() const {
    return SDL_GetWindowID(window_);
}

void Window::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

int Window::refreshRate() const {
    SDL_DisplayMode mode{};
    if (!window_ || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

bool Window::softwareRenderer() const {
    // The match is case-sensitive, and an empty name, left when the driver gave none, yields
    // false.
    return renderer_.find("llvmpipe") != std::string::npos ||
           renderer_.find("softpipe") != std::string::npos;
}

} // namespace engine
