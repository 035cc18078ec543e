#include "app/monkey.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

#include <algorithm>

namespace pondrage {

namespace {

constexpr const char* kAxes[] = {"Vertical", "Horizontal", "SteeringWheel", "Tilt"};
constexpr const char* kButtons[] = {"Gas", "Brake", "Left", "Right", "Handbrake"};

template <std::size_t N>
const char* pick(engine::Random& random, const char* const (&names)[N]) {
    return names[random.range(0, static_cast<int>(N))];
}

} // namespace

Monkey::Monkey(engine::Engine& engine, engine::ControlsFeed& controls, engine::Random random)
    : engine_(engine), controls_(controls), random_(random) {}

Monkey::Shown Monkey::look() const {
    Shown shown;
    const engine::Scene* scene = engine_.activeScene();
    if (!scene) return shown;
    scene->forEachObject([&](engine::Object& o) {
        if (!o.activeInHierarchy()) return;
        const auto* b = o.getComponent<engine::Button>();
        if (!b || !b->isLive() || !b->interactable) return;
        // A path that names another object first (two siblings of one name) is not this one.
        if (engine_.findObject(o.path()) != &o) return;
        if (b->holdable())
            shown.holdable.push_back(o.path());
        else if (!b->bindings().empty())
            shown.pressable.push_back(o.path());
    });
    return shown;
}

void Monkey::lift(const std::string& path) {
    // A control whose scene went away, or whose action a hide already ended, is not held any
    // more: the finger just leaves the screen.
    const engine::Object* o = engine_.findObject(path);
    const auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    if (b && b->held()) controls_.up(path);
}

void Monkey::step() {
    if (backHeld_) {
        engine_.input().setKey("Escape", false);
        backHeld_ = false;
    }
    if (pausedFrames_ > 0) {
        // In the background nothing reaches the game but the clock.
        if (--pausedFrames_ == 0) engine_.setPaused(false);
        return;
    }
    // Most frames a player is just holding on; now and then a hand moves.
    if (random_.value() > 0.08f) return;
    ++actions_;
    const float roll = random_.value();
    if (roll < 0.30f) {
        const Shown shown = look();
        if (!shown.pressable.empty())
            controls_.press(
                shown.pressable[random_.range(0, static_cast<int>(shown.pressable.size()))]);
    } else if (roll < 0.45f) {
        if (!down_.empty() && random_.value() < 0.5f) {
            const auto i =
                static_cast<std::size_t>(random_.range(0, static_cast<int>(down_.size())));
            lift(down_[i]);
            down_.erase(down_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            const Shown shown = look();
            if (!shown.holdable.empty()) {
                const std::string& path =
                    shown.holdable[random_.range(0, static_cast<int>(shown.holdable.size()))];
                if (std::find(down_.begin(), down_.end(), path) == down_.end() &&
                    controls_.down(path))
                    down_.push_back(path);
            }
        }
    } else if (roll < 0.70f) {
        // One draw after the other: as two arguments of one call their order would be the
        // compiler's choice, and another compiler would play another soak. The value comes
        // first, as the desktop build (GCC) has always drawn them.
        const float value = random_.range(-1.0f, 1.0f);
        const char* axis = pick(random_, kAxes);
        controls_.setAxis(axis, value);
    } else if (roll < 0.88f) {
        if (random_.value() < 0.5f)
            controls_.hold(pick(random_, kButtons));
        else
            controls_.release(pick(random_, kButtons));
    } else if (roll < 0.97f) {
        engine_.input().setKey("Escape", true);
        backHeld_ = true;
    } else {
        engine_.setPaused(true);
        pausedFrames_ = random_.range(1, 120);
    }
}

void Monkey::finish() {
    for (const std::string& path : down_)
        lift(path);
    down_.clear();
    for (const char* button : kButtons)
        controls_.release(button);
    if (pausedFrames_ > 0) engine_.setPaused(false);
    pausedFrames_ = 0;
    if (backHeld_) engine_.input().setKey("Escape", false);
    backHeld_ = false;
}

} // namespace pondrage
