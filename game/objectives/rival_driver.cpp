#include "game/objectives/rival_driver.h"

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

namespace game {

void RivalDriver::describe(engine::TypeBuilder<RivalDriver>& t) {
    t.required("markers", &RivalDriver::markers)
        .field("speed", &RivalDriver::speed)
        .field("turnRate", &RivalDriver::turnRate)
        .field("startDelay", &RivalDriver::startDelay);
}

void RivalDriver::onEnable() {
    waited_ = 0.0f;
}

engine::Object* RivalDriver::target() const {
    if (!markers) return nullptr;
    for (const auto& child : markers->children())
        if (child->activeSelf()) return child.get();
    return nullptr;
}

void RivalDriver::fixedUpdate() {
    const float dt = engine().time().fixedDeltaTime;
    if (waited_ < startDelay) {
        waited_ += dt;
        return;
    }
    engine::Object* goal = target();
    if (!goal) return; // the chain is run, or has nowhere to lead
    engine::Object& self = object();
    const engine::Vec3 pos = self.position();
    engine::Vec3 to = goal->position() - pos;
    to.y = 0.0f;
    const float distance = glm::length(to);
    if (distance < 1e-3f) return;
    // Turn towards the marker at the limited rate, about the vertical axis.
    const engine::Vec3 local = self.inverseTransformDirection(to);
    const float bearing = glm::degrees(engine::fm::atan2(local.x, local.z));
    const float turn = std::clamp(bearing, -turnRate * dt, turnRate * dt);
    self.rotate(engine::Vec3{0.0f, turn, 0.0f}, engine::Space::World);
    // Slower the sharper the turn still ahead: it swings wide rather than spinning on the spot.
    const float ease = std::clamp(1.0f - std::abs(bearing) / 120.0f, 0.25f, 1.0f);
    engine::Vec3 forward = self.forward();
    forward.y = 0.0f;
    if (glm::length(forward) > 1e-4f) forward = glm::normalize(forward);
    const float stepLength = std::min(speed * ease * dt, distance);
    self.setPosition(pos + forward * stepLength);
}

} // namespace game
