#include "engine/render/window_platform.h"

#include <SDL2/SDL.h>

namespace engine {

std::unique_ptr<WindowPlatform> WindowPlatform::open(Log& log, const WindowConfig& config,
                                                     std::string& error, Window::Failure& failure) {
    std::unique_ptr<Window> window = Window::open(config, error, failure);
    if (!window) return nullptr;
    return std::unique_ptr<WindowPlatform>(new WindowPlatform(log, std::move(window)));
}

WindowPlatform::WindowPlatform(Log& log, std::unique_ptr<Window> window)
    : Platform(log), window_(std::move(window)) {
    setHeadless(false);
}

bool WindowPlatform::pumpEvents(Input&) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The rest of the frame's events still go out: a key let go as the window closes is
        // let go in the game too.
        if (e.type == SDL_QUIT) closed_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
            e.window.windowID == window_->id())
            closed_ = true;
        dispatchEvent(e);
    }
    return !closed_;
}

WindowSize WindowPlatform::windowSize() const {
    WindowSize size;
    window_->drawableSize(size.width, size.height);
    return size;
}

void WindowPlatform::present() {
    window_->swap();
}

int WindowPlatform::addEventListener(EventListener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void WindowPlatform::removeEventListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void WindowPlatform::dispatchEvent(const SDL_Event& event) {
    const auto current = listeners_;
    for (const auto& [id, fn] : current)
        if (fn) fn(event);
}

} // namespace engine
