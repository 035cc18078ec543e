#pragma once
// The objective box: tells the player what the running level asks for, and what the next stage
// of a multi-stage objective is. While it is up the in-level controls canvas is hidden.

#include "engine/core/component.h"

#include <string>
#include <string_view>

namespace engine {
class Label;
}

namespace game {

class GamePlayManager;

class DialogScript : public engine::Component {
    ENGINE_COMPONENT(DialogScript)
public:
    engine::Label* dialogText = nullptr;
    GamePlayManager* gpm = nullptr;
    /// Set once the level-1 tutorial has been shown in this scene load.
    bool oneTimeCheck = false;

    /// The objective text of a level, or empty for a level without one.
    static std::string_view objectiveText(int level);

    /// The box's start of life, the first time it is shown: it fills in the level's text at
    /// once, so the very first frame it is drawn in shows the real objective.
    void awake() override;

    /// Shows the box with `textToShow` until the player closes it.
    void showObjBox(const std::string& textToShow);
    /// The close control: hides the box, brings the controls back and, once on level 1, the
    /// tutorial.
    void hideObjBox();
    /// A pop-up that scales up, stays 3.5 s, scales down and is gone 4.7 s after the call.
    void scaleUp(const std::string& textToDisplay);
    void scaleDown();
    void hideDialog();

    static constexpr float kPopupHold = 3.5f;
    static constexpr float kPopupShrink = 1.2f;

    static void describe(engine::TypeBuilder<DialogScript>& t);

private:
    void setComplete(bool value);
};

} // namespace game
