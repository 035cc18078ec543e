/*
 * Picks one of four texts from the vehicle settings and writes it to the label, on enabling and
 * again at each update, touching the label only when the wanted text differs.
 */
#include "game/level/steering_hint.h"

#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

namespace game {

void SteeringHint::describe(engine::TypeBuilder<SteeringHint>& t) {
    t.field("text", &SteeringHint::text)
        .field("wheelText", &SteeringHint::wheelText)
        .field("buttonsText", &SteeringHint::buttonsText)
        .field("tiltText", &SteeringHint::tiltText)
        .field("stickText", &SteeringHint::stickText);
}

const std::string& SteeringHint::current() const {
    // The same choice the on-screen controls make (engine::SteeringChoice).
    const engine::VehicleSettings& s = *engine().service<engine::VehicleSettings>();
    const int mode = s.controlModeSource ? s.controlModeSource() : 0;
    // Any mode but 1, the 0 of a missing source included, means the stick; the wheel wins over
    // tilt when both are set.
    if (mode != 1) return stickText;
    if (s.useSteeringWheel) return wheelText;
    if (s.useTilt) return tiltText;
    return buttonsText;
}

void SteeringHint::apply() {
    if (!text) return;
    const std::string& want = current();
    // An empty text leaves the label as it stands.
    if (!want.empty() && text->text() != want) text->setText(want);
}

} // namespace game
