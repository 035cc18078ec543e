/*
 * Shows objective text in a box that takes the place of the in-level controls. A box opened by
 * showObjBox() stays until hideObjBox(), while scaleUp() closes itself through scaleDown() and
 * hideDialog(). Both ways hide gpm->mainCanvas on opening and show it again on closing, so each
 * opening needs its matching close.
 */
#include "game/level/dialog_script.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/level/game_play_manager.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

namespace game {

void DialogScript::describe(engine::TypeBuilder<DialogScript>& t) {
    t.required("dialogText", &DialogScript::dialogText)
        .required("gpm", &DialogScript::gpm)
        .field("oneTimeCheck", &DialogScript::oneTimeCheck);
    t.op("showObjBox", &DialogScript::showObjBox)
        .op("hideObjBox", &DialogScript::hideObjBox)
        .op("scaleUp", &DialogScript::scaleUp)
        .op("scaleDown", &DialogScript::scaleDown)
        .op("hideDialog", &DialogScript::hideDialog);
}

// The returned view points at string literals, so it stays valid for the whole run. An empty view
// makes awake() keep the label's existing text.
std::string_view DialogScript::objectiveText(int level) {
    switch (level) {
    case 1:
        return "Attack 2 Wooden Barrels to calm him down !";
    case 2:
        return "Attack into 2 Cars and each car explode on 3 hits !";
    case 3:
        return "Destroy 3 Yellow Containers each container explode on 3 hits !";
    case 4:
        return "Attack 3 Wooden Barrels to calm him down !";
    case 5:
        return "Attack into 4 Cars and each Car explode on 3 hits, Then hit 2 Wooden Barrels !";
    case 6:
        return "Attack into 4 Cars and each car explode on 3 hits ,then destroy 4 Yellow "
               "containers each container explode on 3 hits and at the end hit 2 Wooden Barrels!";
    case 7:
        return "Wreck everything you see !";
    default:
        return {};
    }
}

void DialogScript::awake() {
    const std::string_view text = objectiveText(GameConstants::activeLevel);
    if (!text.empty() && dialogText) dialogText->setText(std::string(text));
}

void DialogScript::showObjBox(const std::string& textToShow) {
    if (gpm) setActive(gpm->mainCanvas, false);
    if (dialogText) dialogText->setText(textToShow);
    object().setActive(true);
}

void DialogScript::hideObjBox() {
    object().setActive(false);
    if (!gpm) return;
    setActive(gpm->mainCanvas, true);
    // The flag is raised on the first close on level 1, so later closes in the same scene skip the
    // tutorial.
    if (GameConstants::activeLevel == 1 && !oneTimeCheck) {
        setActive(gpm->tutorial, true);
        oneTimeCheck = true;
    }
}

void DialogScript::scaleUp(const std::string& textToDisplay) {
    if (gpm) setActive(gpm->mainCanvas, false);
    // Activated before the text is set: on a first showing awake() fills in the level's objective,
    // which would otherwise replace textToDisplay.
    object().setActive(true);
    if (dialogText) dialogText->setText(textToDisplay);
    // Clears what the previous pop-up's scaleDown() left set.
    setComplete(false);
    invoke("scaleDown", kPopupHold);
}

void DialogScript::scaleDown() {
    setComplete(true);
    // The object stays active for kPopupShrink so that the shrink can be seen; hiding it at once
    // would cut it off.
    invoke("hideDialog", kPopupShrink);
}

void DialogScript::hideDialog() {
    object().setActive(false);
    if (gpm) setActive(gpm->mainCanvas, true);
}

void DialogScript::setComplete(bool value) {
    // The box's own animator, else the first one below it.
    if (auto* animator = object().getComponentInChildren<engine::Animator>())
        animator->setBool("complete", value);
}

} // namespace game
