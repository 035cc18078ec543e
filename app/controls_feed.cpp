/*
 * Turns each input into two effects: an event appended to the recording while recording is on, and
 * the change to the engine's input state or the button press itself. apply() sends a stored event
 * back through the same methods a live caller uses, so both take one path.
 */
#include "app/controls_feed.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace pondrage {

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

// The press is recorded before the object is looked up, so one that fails is in the recording too
// and fails again, with its error, when replayed.
bool ControlsFeed::press(const std::string& path) {
    record(InputEvent::Kind::Press, path, 0.0f);
    engine::Object* o = engine_.findObject(path);
    engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr;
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

// event.frame is not read here: the caller picks the moment. If recording is on, the event is
// recorded again under the coming frame's number.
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
    }
}

} // namespace pondrage
