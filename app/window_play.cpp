#include "app/window_play.h"

#include "engine/content/json_doc.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/draw_list.h"
#include "engine/render/overlay.h"
#include "engine/render/render_system.h"
#include "engine/render/window_platform.h"
#include "engine/ui/layout.h"
#include "engine/ui/modal.h"
#include "engine/ui/widgets.h"
#include "game/camera/camera_switch.h"

namespace pondrage {

namespace {

// The canvases draw over everything else in the overlay.
constexpr int kUiLayer = 100;
// The save-failure note: a surviving canvas above every screen, long enough on screen to read.
constexpr const char* kNoticeName = "SaveNotice";
constexpr int kNoticeSortOrder = 1000;
constexpr float kNoticeSeconds = 8.0f;
// Mouse axes in the units cameras are tuned for: a tenth per pixel moved, a tenth per notch of
// the wheel.
constexpr float kMouseAxisPerPixel = 0.1f;
constexpr float kWheelAxisPerNotch = 0.1f;
constexpr const char* kPrimaryButton = "Mouse0";

/// The key the free camera reads for an arrow key ("UpArrow" for SDL's "Up"); null for others.
const char* arrowKey(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_UP:
        return "UpArrow";
    case SDLK_DOWN:
        return "DownArrow";
    case SDLK_LEFT:
        return "LeftArrow";
    case SDLK_RIGHT:
        return "RightArrow";
    default:
        return nullptr;
    }
}

} // namespace

WindowPlay::WindowPlay(engine::Engine& engine, engine::RenderSystem& render,
                       engine::WindowPlatform& platform, ControlsFeed& feed,
                       const engine::BindingTable& bindings, bool devices)
    : engine_(engine), render_(render), platform_(platform), mapper_(bindings, feed), router_(feed),
      devices_(devices) {
    // The one panel at a time rule holds for keys and pads as for the pointer.
    mapper_.setPressable(
        [this](const std::string& path) { return engine::canPress(engine_, path); });
    listener_ = platform_.addEventListener([this](const SDL_Event& e) { handle(e); });
    drawer_ = render_.addOverlayDrawer([this](engine::Overlay& o) { draw(o); });
    if (devices_ && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine_.log().warning(std::string("input: no gamepads (") + SDL_GetError() + ")");
}

WindowPlay::~WindowPlay() {
    // Let go while the feed is still there: nothing stays held into the engine's teardown.
    router_.cancelAll(nodes());
    mapper_.releaseAll();
    releaseDevices();
    platform_.removeEventListener(listener_);
    render_.removeOverlayDrawer(drawer_);
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    if (devices_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::vector<engine::UiNode> WindowPlay::nodes() const {
    return engine::layoutCanvases(engine::canvasRoots(engine_), screen_);
}

engine::Vec2 WindowPlay::toPixels(Uint32 windowId, float x, float y) const {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    if (w <= 0 || h <= 0) return {x, y};
    // The picture may have more pixels than the window has units (high-DPI screens).
    return {x * screen_.x / static_cast<float>(w), y * screen_.y / static_cast<float>(h)};
}

void WindowPlay::focus(bool gained) {
    if (gained == focused_) return;
    focused_ = gained;
    if (!gained) {
        // Whatever was held is let go: keys and fingers lifted while away never arrive.
        router_.cancelAll(nodes());
        mapper_.releaseAll();
        releaseDevices();
    }
    engine_.setPaused(!gained);
}

bool WindowPlay::freeCameraOn() const {
    const auto* view = engine_.findObjectOfType<game::CameraSwitch>();
    return view && view->freeCameraOn();
}

void WindowPlay::releaseDevices() {
    engine::Input& in = engine_.input();
    for (const char* key : {kPrimaryButton, "UpArrow", "DownArrow", "LeftArrow", "RightArrow"})
        in.setKey(key, false);
    for (const char* axis : {"Mouse X", "Mouse Y", "Mouse ScrollWheel"})
        in.setAxis(axis, 0.0f);
}

engine::Object* WindowPlay::noticeObject() const {
    return engine_.persistentScene().find(kNoticeName);
}

std::string WindowPlay::notice() const {
    const engine::Object* root = noticeObject();
    if (!root || !root->activeInHierarchy()) return {};
    const engine::Object* text = root->find("Panel/Text");
    const auto* label = text ? text->getComponent<engine::Label>() : nullptr;
    return label ? label->text() : std::string();
}

void WindowPlay::updateNotice(float realSeconds) {
    if (!toldSaveFailure_ && engine_.prefs().lastSaveFailed()) {
        // The game plays on with its progress in memory; the player hears of it once, not at
        // every save that follows.
        toldSaveFailure_ = true;
        noticeLeft_ = kNoticeSeconds;
        const auto& file = engine_.prefs().path();
        engine::Scene& scene = engine_.persistentScene();
        engine::Object& root = scene.createObject(kNoticeName);
        root.addComponent<engine::Canvas>().sortOrder = kNoticeSortOrder;
        engine::Object& panel = scene.createObject("Panel", &root);
        auto& box = panel.addComponent<engine::RectTransform>();
        box.anchorMin = box.anchorMax = {0.5f, 0.0f, 0.0f};
        box.pivot = {0.5f, 0.0f, 0.0f};
        // Below the HUD's top row (time, count, pause), above the objective box.
        box.anchoredPosition = {0.0f, 100.0f, 0.0f};
        box.sizeDelta = {920.0f, 56.0f, 0.0f};
        auto& back = panel.addComponent<engine::Image>();
        back.sprite = "rounded";
        back.color.rgba = {0.1f, 0.05f, 0.05f, 0.85f};
        engine::Object& text = scene.createObject("Text", &panel);
        auto& margin = text.addComponent<engine::RectTransform>();
        margin.anchorMin = {0.0f, 0.0f, 0.0f};
        margin.anchorMax = {1.0f, 1.0f, 0.0f};
        margin.sizeDelta = {-32.0f, -12.0f, 0.0f};
        auto& label = text.addComponent<engine::Label>();
        label.fontSize = 24.0f;
        label.color.rgba = {1.0f, 0.85f, 0.6f, 1.0f};
        label.setText("Progress could not be saved: " +
                      (file ? engine::content::printable(file->string())
                            : std::string("no preferences file")));
        return;
    }
    if (noticeLeft_ <= 0.0f) return;
    noticeLeft_ -= realSeconds;
    if (noticeLeft_ <= 0.0f)
        if (engine::Object* root = noticeObject()) root->setActive(false);
}

bool WindowPlay::tapNotice(const engine::Vec2& p) {
    if (noticeLeft_ <= 0.0f) return false;
    for (const engine::UiNode& n : nodes())
        if (n.object->name() == "Panel" && n.object->parent() == noticeObject() &&
            n.rect.contains(p)) {
            noticeLeft_ = 0.0f;
            noticeObject()->setActive(false);
            return true;
        }
    return false;
}

void WindowPlay::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus(true);
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        focus(false);
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        focus(true);
        return;
    default:
        break;
    }
    if (!devices_) return;
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touches arrive as finger events too; their copies as mouse clicks are left out.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        const engine::Vec2 p = toPixels(e.button.windowID, static_cast<float>(e.button.x),
                                        static_cast<float>(e.button.y));
        // The primary button is also held for what looks around with the mouse.
        engine_.input().setKey(kPrimaryButton, e.type == SDL_MOUSEBUTTONDOWN);
        if (e.type == SDL_MOUSEBUTTONDOWN && tapNotice(p)) return;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            router_.down(0, p, nodes());
        else
            router_.up(0, p, nodes());
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        // Motion counts for the frame it came in; screen y grows downwards, the axis upwards.
        engine_.input().addFrameAxis("Mouse X",
                                     static_cast<float>(e.motion.xrel) * kMouseAxisPerPixel);
        engine_.input().addFrameAxis("Mouse Y",
                                     -static_cast<float>(e.motion.yrel) * kMouseAxisPerPixel);
        router_.move(0,
                     toPixels(e.motion.windowID, static_cast<float>(e.motion.x),
                              static_cast<float>(e.motion.y)),
                     nodes());
        return;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        const float notches = static_cast<float>(e.wheel.y) *
                              (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        engine_.input().addFrameAxis("Mouse ScrollWheel", notches * kWheelAxisPerNotch);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window; pointer 0 is the mouse.
        const int pointer = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
        const engine::Vec2 p{e.tfinger.x * screen_.x, e.tfinger.y * screen_.y};
        if (e.type == SDL_FINGERDOWN && tapNotice(p)) return;
        if (e.type == SDL_FINGERDOWN) router_.down(pointer, p, nodes());
        if (e.type == SDL_FINGERMOTION) router_.move(pointer, p, nodes());
        if (e.type == SDL_FINGERUP) router_.up(pointer, p, nodes());
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.repeat) return;
        if (const char* arrow = arrowKey(e.key.keysym.sym)) {
            engine_.input().setKey(arrow, e.type == SDL_KEYDOWN);
            // The free camera has the arrows to itself; one let go still lets go of what it
            // held.
            if (e.type == SDL_KEYDOWN && freeCameraOn()) return;
        }
        mapper_.button(std::string("key ") + SDL_GetKeyName(e.key.keysym.sym),
                       e.type == SDL_KEYDOWN);
        return;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (pads_.emplace(id, pad).second) {
                const char* name = SDL_GameControllerName(pad);
                engine_.log().write("app",
                                    std::string("gamepad connected: ") + (name ? name : "unnamed"));
            } else {
                SDL_GameControllerClose(pad); // already open
            }
        }
        return;
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        // Unplugged with the stick pushed: the goose stops rather than running on.
        if (pads_.empty()) mapper_.releaseAll("pad ");
        engine_.log().write("app", "gamepad disconnected");
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const char* name = SDL_GameControllerGetStringForButton(
                static_cast<SDL_GameControllerButton>(e.cbutton.button)))
            mapper_.button(std::string("pad ") + name, e.type == SDL_CONTROLLERBUTTONDOWN);
        return;
    case SDL_CONTROLLERAXISMOTION:
        if (const char* name = SDL_GameControllerGetStringForAxis(
                static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
            mapper_.axis(std::string("pad ") + name,
                         std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f));
        return;
    default:
        return;
    }
}

void WindowPlay::draw(engine::Overlay& overlay) {
    screen_ = {static_cast<float>(overlay.width()), static_cast<float>(overlay.height())};
    const auto now = std::chrono::steady_clock::now();
    const float real = last_ == std::chrono::steady_clock::time_point{}
                           ? 0.0f
                           : std::min(0.25f, std::chrono::duration<float>(now - last_).count());
    last_ = now;
    updateNotice(real);
    // The wheel springs back on real time: a frozen game does not hold it turned.
    router_.update(real, nodes());
    // Markers over the world are placed as this frame's camera sees it (the 3D pass was gathered
    // just before the overlay is drawn).
    engine::UiView view;
    view.screen = screen_;
    view.viewProjection = engine::viewProjection(render_.drawList().view, screen_.x / screen_.y);
    const std::vector<engine::UiQuad> quads = painter_.paint(nodes(), &router_, &view);
    for (const auto& [id, tex] : painter_.textures()) {
        auto it = uploaded_.find(id);
        if (it != uploaded_.end() && it->second.second == tex.version) continue;
        if (it == uploaded_.end()) {
            const engine::TextureId made = overlay.createTexture(
                tex.width, tex.height, engine::TextureFormat::Alpha8, tex.alpha.data());
            uploaded_[id] = {made, tex.version};
        } else {
            overlay.updateTexture(it->second.first, tex.width, tex.height, tex.alpha.data());
            it->second.second = tex.version;
        }
    }
    for (const engine::UiQuad& q : quads) {
        auto it = uploaded_.find(q.texture);
        if (it == uploaded_.end() || it->second.first == 0) continue;
        overlay.quad(engine::OverlayQuad{
            engine::ScreenRect{q.rect.min.x, q.rect.min.y, q.rect.size.x, q.rect.size.y}, q.color,
            it->second.first, engine::UvRect{q.uv0.x, q.uv0.y, q.uv1.x, q.uv1.y}, q.angleDegrees,
            kUiLayer});
    }
}

} // namespace pondrage
