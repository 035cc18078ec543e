/*
 * Turns SDL's event queue into the engine's device events. Each pending event goes first to the
 * raw listeners and then through one translating switch, which scales positions to picture pixels,
 * names keys and pads, and hands the result to the input. Gamepads are held in a map by SDL
 * instance id, filled and emptied by SDL's added and removed events while pads are wanted. The
 * same "key " and "pad " prefixes are used when a binding's name is looked up, so the names on
 * both sides can be compared.
 */
#include "engine/render/window_platform.h"

#include "engine/base/log.h"
#include "engine/input/input.h"

#include <SDL2/SDL.h>
#include <algorithm>

namespace engine {

namespace {

/// One UTF-8 character (a key of the player's layout that SDL names by what it types).
bool oneCharacter(std::string_view name) {
    if (name.empty()) return false;
    const auto lead = static_cast<unsigned char>(name[0]);
    // The lead byte tells how long the character is: "é" is the bytes C3 A9, so C3 gives 2, and A9
    // & C0 is 80, a proper continuation byte. The next test turns down a stray continuation byte
    // as lead, as well as the space and the control characters below it.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (name.size() != length || (lead >= 0x80 && lead < 0xc0) || lead < 0x21) return false;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xc0) != 0x80) return false;
    return true;
}

DeviceEvent pointerEvent(DeviceEvent::Kind kind, int pointer, float x, float y) {
    DeviceEvent d;
    d.kind = kind;
    d.pointer = pointer;
    d.x = x;
    d.y = y;
    return d;
}

DeviceEvent buttonEvent(std::string input, bool down) {
    DeviceEvent d;
    d.kind = DeviceEvent::Kind::Button;
    d.input = std::move(input);
    d.down = down;
    return d;
}

DeviceEvent focusEvent(bool gained) {
    DeviceEvent d;
    d.kind = DeviceEvent::Kind::Focus;
    d.down = gained;
    return d;
}

} // namespace

std::optional<std::string> deviceInputName(std::string_view input) {
    // The lookups are SDL's own tables (case-blind); they need no SDL start-up.
    if (input.rfind("key ", 0) == 0) {
        const std::string name(input.substr(4));
        // Going from name to scancode and back gives SDL's own spelling: "up" finds the Up key and
        // returns as "key Up". A name SDL does not know may still be a single character of some
        // layout, tried below.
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
        // SDL's axis lookup skips a leading sign, so "+leftx" would otherwise pass as plain
        // "leftx" and lose its direction.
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

WindowPlatform::~WindowPlatform() {
    // Runs before the members are destroyed, so the pads are closed and their subsystem is shut
    // down while the window and SDL video are still up.
    setGamepadsWanted(false);
}

bool WindowPlatform::pumpEvents(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The rest of the frame's events still go out: a key let go as the window closes is
        // let go in the game too.
        if (e.type == SDL_QUIT) closed_ = true;
        // SDL_QUIT comes only when the last window closes, so the close of this window is watched
        // for by its id; closing another window does not end the run.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
            e.window.windowID == window_->id())
            closed_ = true;
        dispatchEvent(e, &input);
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
    // Ids count up from 1 and are not handed out again, so removing with an old id cannot hit a
    // newer listener.
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void WindowPlatform::removeEventListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void WindowPlatform::dispatchEvent(const SDL_Event& event, Input* input) {
    // Loops over a copy, because a listener that adds or removes another changes listeners_ and
    // would invalidate the iteration. A listener removed during this event is therefore still
    // called for it.
    const auto current = listeners_;
    for (const auto& [id, fn] : current)
        if (fn) fn(event);
    if (input) translate(event, *input);
}

void WindowPlatform::setGamepadsWanted(bool wanted) {
    // SDL counts subsystem start-ups, so a repeated call must not start or quit it twice. When the
    // start fails, gamepads_ stays false and a later call tries again.
    if (wanted == gamepads_) return;
    if (wanted && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log().warning(std::string("input: no gamepads (") + SDL_GetError() + ")");
        return;
    }
    gamepads_ = wanted;
    if (wanted) return;
    // The handles belong to the controller subsystem, so they are closed before it quits.
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowPlatform::toPixels(std::uint32_t windowId, float& x, float& y) const {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    // With an unknown window or an empty size there is no scale to apply, and the position stays
    // as it came. Otherwise a window 1280 units wide with a picture 2560 pixels wide takes x = 100
    // to 200.
    if (w <= 0 || h <= 0) return;
    // The picture may have more pixels than the window has units (high-DPI screens).
    const WindowSize picture = windowSize();
    x *= static_cast<float>(picture.width) / static_cast<float>(w);
    y *= static_cast<float>(picture.height) / static_cast<float>(h);
}

void WindowPlatform::translate(const SDL_Event& e, Input& input) {
    using Kind = DeviceEvent::Kind;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.deliver(focusEvent(false));
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.deliver(focusEvent(true));
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        input.deliver(focusEvent(false));
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        input.deliver(focusEvent(true));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touches arrive as finger events too; their copies as mouse clicks are left out.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
        toPixels(e.button.windowID, x, y);
        input.deliver(pointerEvent(
            e.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp, 0, x, y));
        return;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        DeviceEvent motion;
        motion.kind = Kind::MouseMotion;
        // The relative motion is passed on in SDL's own units, unscaled; only the position that
        // follows it is turned into picture pixels.
        motion.dx = static_cast<float>(e.motion.xrel);
        motion.dy = static_cast<float>(e.motion.yrel);
        input.deliver(motion);
        float x = static_cast<float>(e.motion.x), y = static_cast<float>(e.motion.y);
        toPixels(e.motion.windowID, x, y);
        input.deliver(pointerEvent(Kind::PointerMove, 0, x, y));
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        DeviceEvent wheel;
        wheel.kind = Kind::Wheel;
        // A flipped wheel reports its sign reversed, so multiplying by -1 brings it back: a
        // flipped 1 is delivered as -1.
        wheel.value = static_cast<float>(e.wheel.y) *
                      (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        input.deliver(wheel);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window; pointer 0 is the mouse.
        const int pointer = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
        const WindowSize picture = windowSize();
        const Kind kind = e.type == SDL_FINGERDOWN ? Kind::PointerDown
                          : e.type == SDL_FINGERUP ? Kind::PointerUp
                                                   : Kind::PointerMove;
        input.deliver(pointerEvent(kind, pointer, e.tfinger.x * static_cast<float>(picture.width),
                                   e.tfinger.y * static_cast<float>(picture.height)));
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The system's auto-repeat is dropped, so a held key gives one press and one release.
        if (e.key.repeat) return;
        // The name comes from the keysym, which follows the player's layout, not from the key's
        // place on the board.
        input.deliver(buttonEvent(std::string("key ") + SDL_GetKeyName(e.key.keysym.sym),
                                  e.type == SDL_KEYDOWN));
        return;
    case SDL_CONTROLLERDEVICEADDED: {
        if (!gamepads_) return;
        // In this event `which` is a device index, but in the removal event it is the instance id.
        // The map is keyed by the instance id so that the removal can find its pad.
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (!pad) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // Opening a pad that is already open only adds a reference to it, so the close below drops
        // that extra one and leaves the stored handle usable.
        if (!pads_.emplace(id, pad).second) {
            SDL_GameControllerClose(pad); // already open
            return;
        }
        const char* name = SDL_GameControllerName(pad);
        log().write("app", std::string("gamepad connected: ") + (name ? name : "unnamed"));
        DeviceEvent changed;
        changed.kind = Kind::PadsChanged;
        changed.value = static_cast<float>(pads_.size());
        input.deliver(changed);
        return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        // A pad that was never stored, or was already closed when pads were turned off, is passed
        // over without an event.
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        DeviceEvent changed;
        changed.kind = Kind::PadsChanged;
        // Counted after the erase, so the input hears how many pads remain.
        changed.value = static_cast<float>(pads_.size());
        input.deliver(changed);
        log().write("app", "gamepad disconnected");
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (!gamepads_) return;
        if (const char* name = SDL_GameControllerGetStringForButton(
                static_cast<SDL_GameControllerButton>(e.cbutton.button)))
            input.deliver(
                buttonEvent(std::string("pad ") + name, e.type == SDL_CONTROLLERBUTTONDOWN));
        return;
    case SDL_CONTROLLERAXISMOTION:
        if (!gamepads_) return;
        if (const char* name = SDL_GameControllerGetStringForAxis(
                static_cast<SDL_GameControllerAxis>(e.caxis.axis))) {
            DeviceEvent axis;
            axis.kind = Kind::PadAxis;
            axis.input = std::string("pad ") + name;
            // The raw range is lopsided, -32768 to 32767. Dividing by 32767 makes the top exactly
            // 1, and the clamp keeps the bottom, about -1.00003, at -1.
            axis.value = std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
            input.deliver(axis);
        }
        return;
    default:
        return;
    }
}

} // namespace engine
