#include "engine/render/window_platform.h"

#include <SDL2/SDL.h>

namespace engine {

namespace {

/// One UTF-8 character (a key of the player's layout that SDL names by what it types).
bool oneCharacter(std::string_view name) {
    if (name.empty()) return false;
    const auto lead = static_cast<unsigned char>(name[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (name.size() != length || (lead >= 0x80 && lead < 0xc0) || lead < 0x21) return false;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xc0) != 0x80) return false;
    return true;
}

} // namespace

std::optional<std::string> deviceInputName(std::string_view input) {
    // The lookups are SDL's own tables (case-blind); they need no SDL start-up.
    if (input.rfind("key ", 0) == 0) {
        const std::string name(input.substr(4));
        const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
        if (code != SDL_SCANCODE_UNKNOWN) {
            const char* spelt = SDL_GetScancodeName(code);
            if (spelt && *spelt) return "key " + std::string(spelt);
        }
        if (oneCharacter(name)) {
            // SDL names a letter key by its capital.
            std::string spelt = name;
            if (spelt[0] >= 'a' && spelt[0] <= 'z') spelt[0] = static_cast<char>(spelt[0] - 32);
            return "key " + spelt;
        }
        return std::nullopt;
    }
    if (input.rfind("pad ", 0) == 0) {
        const std::string name(input.substr(4));
        if (name.empty() || name[0] == '+' || name[0] == '-') return std::nullopt;
        const auto button = SDL_GameControllerGetButtonFromString(name.c_str());
        if (button != SDL_CONTROLLER_BUTTON_INVALID)
            if (const char* spelt = SDL_GameControllerGetStringForButton(button))
                return "pad " + std::string(spelt);
        const auto axis = SDL_GameControllerGetAxisFromString(name.c_str());
        if (axis != SDL_CONTROLLER_AXIS_INVALID)
            if (const char* spelt = SDL_GameControllerGetStringForAxis(axis))
                return "pad " + std::string(spelt);
    }
    return std::nullopt;
}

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
