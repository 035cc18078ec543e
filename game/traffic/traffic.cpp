#include "game/traffic/traffic.h"

#include "engine/core/object.h"
#include "engine/motion/mover.h"
#include "game/level/game_play_manager.h"

namespace game {

namespace {

void setMoversIn(engine::Object& o, bool enabled) {
    // Read in place: cars stop and go all through a level, a list made each time would be an
    // allocation each time.
    for (const auto& c : o.components())
        if (auto* m = engine::componentAs<engine::ConstantMover>(*c)) m->setEnabled(enabled);
    for (const auto& child : o.children())
        if (child->activeSelf()) setMoversIn(*child, enabled);
}

} // namespace

void Traffic::setMoving(bool moving) {
    setMoversIn(object(), moving);
}

void Traffic::onTriggerEnter(engine::Object& other) {
    // Cars meet triggers all through a level: the line is joined without a string of its own.
    log("Traffic Other: ", other.tag());
    if (tag() != "Enemy" || !stopsTraffic(other.tag())) return;
    otherObj = &other;
    otherTag_ = other.tag();
    setMoving(false);
    if (horn && other.tag() == "Player") horn->play();
}

void Traffic::onTriggerExit(engine::Object& /*other*/) {
    invoke("resumeMove", 6.0f);
}

void Traffic::resumeMove() {
    if (!otherObj.isSet()) return;
    // The blocker may be gone by now; its tag as it was when it stopped the vehicle still counts.
    const engine::Object* other = otherObj.get();
    if (tag() != "Enemy" || !stopsTraffic(other ? std::string_view(other->tag()) : otherTag_))
        return;
    setMoving(true);
}

void StraightTraffic::update() {
    engine::Object& o = object();
    const engine::Quat read = o.localRotation();
    if (!readOnce_ || !engine::sameBits(read, read_)) {
        read_ = read;
        yaw_ = engine::quatYaw(read);
        readOnce_ = true;
    }
    o.setLocalEulerAngles({0.0f, yaw_, 0.0f});
}

void StraightTram::update() {
    object().setLocalEulerAngles({0.0f, 90.0f, 0.0f});
}

} // namespace game
