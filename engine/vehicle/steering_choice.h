#pragma once
// Which steering control the player sees: a vehicle setting (the driving package's control mode,
// wheel and tilt switches) shown through the on-screen controls it names.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

/// Shows the controls that match the driving package's steering choice: the wheel, the left and
/// right buttons or nothing for tilt in button mode, the joystick in joystick mode. The pedals
/// stay in button mode.
class SteeringChoice : public Component {
    ENGINE_COMPONENT(SteeringChoice)
public:
    Object* wheel = nullptr;
    Object* leftRight = nullptr;
    Object* pedals = nullptr;
    Object* joystick = nullptr;

    void update() override { apply(); }
    /// Shown, it picks at once, so the first frame drawn never holds two steering controls.
    void onEnable() override { apply(); }

    static void describe(TypeBuilder<SteeringChoice>& t) {
        t.field("wheel", &SteeringChoice::wheel)
            .field("leftRight", &SteeringChoice::leftRight)
            .field("pedals", &SteeringChoice::pedals)
            .field("joystick", &SteeringChoice::joystick);
    }

private:
    void apply();
};

} // namespace engine
