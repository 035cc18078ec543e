/*
 * Passes scripted and device inputs on to the engine, as named axes and keys in Input or as
 * actions on a Button found by its object path. Each input method first offers its event to
 * record() and then acts, so the recording holds attempts, including ones that fail. apply() turns
 * a recorded event back into the same method call, which means a replay is itself recorded if
 * recording is on.
 */
#include "engine/controls/controls_feed.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace engine {

// Inputs that arrive while frameCount is 41 are stored for frame 42.
void ControlsFeed::record(InputEvent::Kind kind, const std::string& name, float value) {
    // Inputs go in before the next frame runs, so they belong to the frame about to begin.
    if (recording_)
        recorded_.push_back(InputEvent{engine_.time().frameCount + 1, kind, name, value});
}

void ControlsFeed::setAxis(const std::string& name, float value) {
    record(InputEvent::Kind::Axis, name, value);
    engine_.input().setAxis(name, value);
}

void ControlsFeed::hold(const std::string& button) {
    record(InputEvent::Kind::Hold, button, 1.0f);
    engine_.input().setKey(button, true);
}

void ControlsFeed::release(const std::string& button) {
    record(InputEvent::Kind::Release, button, 0.0f);
    engine_.input().setKey(button, false);
}

bool ControlsFeed::press(const std::string& path) {
    record(InputEvent::Kind::Press, path, 0.0f);
    Object* o = engine_.findObject(path);
    // A missing object also leaves the button null, so the object is tested first to give the more
    // exact message.
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!o)
        engine_.log().error("press: no object at \"" + path + "\"");
    else if (!b || b->bindings().empty())
        engine_.log().error("press: \"" + path + "\" is not a bound button");
    else if (!b->press())
        engine_.log().error("press: \"" + path + "\" is not shown");
    else
        return true;
    return false;
}

// Shared lookup of down() and up(); `verb` only starts the error line. Null means the error has
// already been logged.
Button* ControlsFeed::holdable(const std::string& verb, const std::string& path) {
    Object* o = engine_.findObject(path);
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!o)
        engine_.log().error(verb + ": no object at \"" + path + "\"");
    else if (!b || !b->holdable())
        engine_.log().error(verb + ": \"" + path + "\" is not a held control");
    else
        return b;
    return nullptr;
}

bool ControlsFeed::down(const std::string& path) {
    record(InputEvent::Kind::Down, path, 0.0f);
    Button* b = holdable("down", path);
    if (!b) return false;
    // The control exists but refused the finger, which is a different failure from the lookup
    // above and gets its own message.
    if (!b->pointerDown()) {
        engine_.log().error("down: \"" + path + "\" is not shown");
        return false;
    }
    return true;
}

bool ControlsFeed::up(const std::string& path) {
    record(InputEvent::Kind::Up, path, 0.0f);
    Button* b = holdable("up", path);
    if (!b) return false;
    if (!b->pointerUp()) {
        engine_.log().error("up: \"" + path + "\" is not held");
        return false;
    }
    return true;
}

void ControlsFeed::back() {
    record(InputEvent::Kind::Back, "", 0.0f);
    // Set directly instead of through hold() and release(), which would record two more events
    // beside Back and make a replay send Escape twice.
    engine_.input().setKey("Escape", true);
    engine_.input().setKey("Escape", false);
}

// Acts at once and does not look at event.frame: the caller must call it before the frame the
// event belongs to. Results of press, down and up are dropped, so a failed one shows only in the
// log.
void ControlsFeed::apply(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::Axis:
        setAxis(event.name, event.value);
        break;
    case InputEvent::Kind::Hold:
        hold(event.name);
        break;
    case InputEvent::Kind::Release:
        release(event.name);
        break;
    case InputEvent::Kind::Press:
        press(event.name);
        break;
    case InputEvent::Kind::Down:
        down(event.name);
        break;
    case InputEvent::Kind::Up:
        up(event.name);
        break;
    case InputEvent::Kind::Back:
        back();
        break;
    }
}

} // namespace engine
