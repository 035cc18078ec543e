#include "engine/vehicle/steering_choice.h"

#include "engine/core/engine.h"
#include "engine/vehicle/vehicle.h"

namespace engine {

void SteeringChoice::apply() {
    VehicleSettings& s = *engine().service<VehicleSettings>();
    // Without a mode source the driving package is in joystick mode, as its controllers are.
    const int mode = s.controlModeSource ? s.controlModeSource() : 0;
    const bool buttons = mode == 1;
    auto show = [](Object* o, bool on) {
        if (o && o->activeSelf() != on) o->setActive(on);
    };
    show(pedals, buttons);
    show(wheel, buttons && s.useSteeringWheel);
    show(leftRight, buttons && !s.useSteeringWheel && !s.useTilt);
    show(joystick, !buttons);
}

} // namespace engine
