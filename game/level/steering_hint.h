#pragma once
// A hint that names the steering on screen: the wheel, the left and right buttons, tilting the
// phone or the stick. It rewrites its label whenever the choice changes (the settings panel can
// switch it mid-level), so a tutorial never tells a player to use a control that is not there.

#include "engine/core/component.h"

#include <string>

namespace engine {
class Label;
}

namespace game {

class SteeringHint : public engine::Component {
    ENGINE_COMPONENT(SteeringHint)
public:
    engine::Label* text = nullptr;
    std::string wheelText;
    std::string buttonsText;
    std::string tiltText;
    std::string stickText;

    void onEnable() override { apply(); }
    void update() override { apply(); }

    /// The text for the steering in force now.
    const std::string& current() const;

    static void describe(engine::TypeBuilder<SteeringHint>& t);

private:
    void apply();
};

} // namespace game
