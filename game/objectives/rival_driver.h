#pragma once
// Drives the rival (a vehicle tagged "enemy") along its checkpoint chain: it heads for the
// active marker under `markers`, turning at a limited rate and easing off in tight turns, so a
// goose that takes good lines beats it and one that dawdles does not.
//
// The rival's body should be kinematic: it is placed each physics step, pushes what it meets and
// is not pushed back.

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace engine {
class Object;
}

namespace game {

class RivalDriver : public engine::Component {
    ENGINE_COMPONENT(RivalDriver)
public:
    /// The root of the rival's chain; the first active marker below it is the one to reach.
    engine::Object* markers = nullptr;
    float speed = 6.0f;      ///< m/s on a straight
    float turnRate = 90.0f;  ///< degrees per second
    float startDelay = 0.0f; ///< seconds it waits once switched on

    void onEnable() override;
    void fixedUpdate() override;

    /// The marker it is heading for now, or null.
    engine::Object* target() const;

    static void describe(engine::TypeBuilder<RivalDriver>& t);

private:
    float waited_ = 0.0f;
};

} // namespace game
