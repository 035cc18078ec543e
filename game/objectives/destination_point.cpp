/*
 * Turns a stay inside a trigger zone into a delayed level stage. Stay reports add to a fill value
 * kept on the controller's image; at full, dwell fades, queues a stage by name and switches the
 * zone off. startGarbageScene and endScene then branch on GC::activeLevel, and endScene leads on
 * to either returnToGame or Complete, also queued by name. Progress across several zones lives in
 * the GC flags rather than in a zone, so one instance acts on what another has written. The stages
 * check gpm through hasGpm and do nothing without it.
 */
#include "game/objectives/destination_point.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <string>

namespace game {

using GC = GameConstants;

namespace {
constexpr const char* kRobotHint = "Transform into Garbage Truck to collect the Trash Box";
constexpr const char* kDumpText = "Now dump garbage to another junkyard!";
constexpr const char* kCollectText = "Now collect garbage from one other location !";
} // namespace

void DestinationPoint::describe(engine::TypeBuilder<DestinationPoint>& t) {
    t.required("gpm", &DestinationPoint::gpm)
        .field("nextDestination", &DestinationPoint::nextDestination)
        .field("objHide", &DestinationPoint::objHide)
        .field("explosion", &DestinationPoint::explosion)
        .field("updateCheck", &DestinationPoint::updateCheck)
        .field("oneTimeCheck", &DestinationPoint::oneTimeCheck)
        .field("twoTimeCheck", &DestinationPoint::twoTimeCheck)
        .field("completeTimeCheck", &DestinationPoint::completeTimeCheck);
    // These strings are the names given to invoke: dwell queues startGarbageScene and endScene,
    // endScene queues Complete and returnToGame, and Complete2 queues itself. Renaming a method
    // means changing its string here and at the invoke call together.
    t.op("startGarbageScene", &DestinationPoint::startGarbageScene)
        .op("endScene", &DestinationPoint::endScene)
        .op("returnToGame", &DestinationPoint::returnToGame)
        .op("Complete", &DestinationPoint::Complete)
        .op("startFade", &DestinationPoint::startFade)
        .op("endFade", &DestinationPoint::endFade)
        .op("Complete2", &DestinationPoint::Complete2)
        .op("cc", &DestinationPoint::cc)
        .op("Fail", &DestinationPoint::Fail);
}

bool DestinationPoint::hasGpm(const char* what) const {
    if (gpm) return true;
    engine().log().warning(object().path() + ": DestinationPoint.gpm is not set; " + what +
                           " does nothing");
    return false;
}

// Null covers a missing controller, a missing loadingBar and a loadingBar without an Image.
// setFill then skips quietly, while dwell logs a warning.
engine::Image* DestinationPoint::fillImage() const {
    if (!gpm || !gpm->loadingBar) return nullptr;
    return gpm->loadingBar->getComponent<engine::Image>();
}

void DestinationPoint::setFill(float value) const {
    if (engine::Image* image = fillImage()) image->fillAmount = std::clamp(value, 0.0f, 1.0f);
}

// Tests gpm itself because onTriggerExit calls it without going through hasGpm first.
void DestinationPoint::hideRing() const {
    if (!gpm) return;
    setActive(gpm->radialProgressBar, false);
    setFill(0.0f);
}

void DestinationPoint::hidingStep() const {
    if (!gpm) return;
    setActive(gpm->mainCanvas, false);
    hideRing();
}

void DestinationPoint::hideBoth() const {
    if (!gpm) return;
    setActive(gpm->mainCanvas, false);
    setActive(gpm->player, false);
}

// A missing nextDestination only logs, so the rest of the calling stage still runs; returnToGame,
// for one, goes on to hide the ring.
void DestinationPoint::openNext(const char* stage) const {
    if (nextDestination)
        nextDestination->setActive(true);
    else
        engine().log().warning(object().path() + ": DestinationPoint.nextDestination is not set; " +
                               stage + " opens nothing");
}

void DestinationPoint::showText(const char* text) const {
    if (gpm && gpm->dialogScript)
        gpm->dialogScript->showObjBox(text);
    else
        engine().log().warning(object().path() + ": no objective box to show \"" + text + "\"");
}

// ---------------------------------------------------------------- triggers

void DestinationPoint::onTriggerEnter(engine::Object& other) {
    // An object tagged "robot" gets the hint and adds nothing to the ring, because dwell accepts
    // the "Player" tag alone.
    if (tag() == "basket" && other.compareTag("robot")) showText(kRobotHint);
    if (tag() == "box" && other.compareTag("robot")) showText(kRobotHint);
}

void DestinationPoint::onTriggerStay(engine::Object& other) {
    // A zone has one tag, so at most one of these two calls gets past dwell's first test.
    dwell("basket", other, "startGarbageScene");
    dwell("box", other, "endScene");
}

void DestinationPoint::dwell(std::string_view kind, const engine::Object& other,
                             const char* stage) {
    // hasGpm comes last so that its warning is logged only when a "Player" collider is in a zone
    // of the right kind, not for whatever else touches it.
    if (tag() != kind || !other.compareTag("Player") || !hasGpm("the ring")) return;
    setActive(gpm->radialProgressBar, true);
    engine::Image* image = fillImage();
    if (!image) {
        engine().log().warning(object().path() + ": the controller's loadingBar has no Image");
        return;
    }
    // Each "Player" collider inside adds its own share of the step.
    const float step = engine().service<engine::PhysicsWorld>()->stepDuration();
    // The image itself holds the progress and no member mirrors it, so emptying it in hideRing
    // restarts the wait. With two "Player" colliders inside, each 0.02 s step adds 2 * 0.002 and
    // the ring fills in 5 s.
    float fill = std::clamp(image->fillAmount + kFillRate * step, 0.0f, 1.0f);
    // 500 steps of 0.002 fall a hair short of 1 in floats: that is a full ring, at 10 s.
    if (fill >= 1.0f - kFullSlack) fill = 1.0f;
    image->fillAmount = fill;
    if (fill >= 1.0f) {
        gpm->fadeIn(0.0f);
        // The image keeps its full value, so a zone left active would queue the stage again at the
        // next stay report. Switching the zone off ends that.
        invoke(stage, kStageDelay);
        object().setActive(false);
    }
}

void DestinationPoint::onTriggerExit(engine::Object& other) {
    // The zone switching itself off is not the goose walking out: a full ring stays as it is.
    if (!object().activeSelf()) return;
    // Leaving before the ring is full loses all progress.
    if (tag() == "box" && other.compareTag("Player")) hideRing();
    if (tag() == "basket" && other.compareTag("Player")) hideRing();
}

// ---------------------------------------------------------------- stages

void DestinationPoint::startGarbageScene() {
    if (!hasGpm("startGarbageScene")) return;
    // The goose stands still while the garbage is loaded, on every level.
    engine::RigidBody* body =
        gpm->player ? gpm->player->getComponentInParent<engine::RigidBody>() : nullptr;
    // Nothing in this class makes the body dynamic again; ObjectiveStage::advance does so when its
    // releasePlayer is set.
    if (body)
        body->setKinematic(true);
    else
        engine().log().warning(object().path() + ": the controller's player has no body to hold");
    // On levels without a case the stage ends with the hold: the canvas and ring are left as they
    // are and no content is opened.
    switch (GC::activeLevel) {
    case 1:
    case 6:
        hidingStep();
        openNext("startGarbageScene");
        break;
    case 3:
        hidingStep();
        // Once the first objective is cleared, this stage only hides the canvas and the ring and
        // opens nothing.
        if (!GC::firstObjectiveCleared) openNext("startGarbageScene");
        break;
    case 5:
        hidingStep();
        break;
    case 7:
    case 8:
        hidingStep();
        GC::secondObjectiveCleared = true;
        openNext("startGarbageScene");
        break;
    default:
        break;
    }
}

void DestinationPoint::endScene() {
    if (!hasGpm("endScene")) return;
    switch (GC::activeLevel) {
    case 1:
    case 7:
        // dwell already faded when the ring filled, 1.3 s earlier; these levels fade again as the
        // stage starts.
        gpm->fadeIn(0.0f);
        hideBoth();
        invoke("Complete", kHandBackDelay);
        break;
    case 2:
        hideBoth();
        invoke("Complete", kHandBackDelay);
        break;
    case 4:
    case 6: {
        // Both levels need two dumps but track them in different flags. With the flag false, the
        // first dump sets it and play returns after 5.5 s; the second finds it true and the level
        // completes after 6 s. It must stay a reference, since the assignment below has to reach
        // the shared flag.
        bool& flag = GC::activeLevel == 4 ? GC::firstObjectiveCleared : GC::secondObjectiveCleared;
        hideBoth();
        if (flag) {
            invoke("Complete", kSecondCompleteDelay);
        } else {
            flag = true;
            invoke("returnToGame", kHandBackDelay);
        }
        break;
    }
    case 8:
        hideBoth();
        // Level 8 takes three dumps. Starting with both flags false, the first sets the third
        // flag, the second sets the fourth, and the third finds the fourth set and completes.
        if (GC::fourthObjectiveCleared) {
            invoke("Complete", kHandBackDelay);
        } else {
            if (GC::thirdObjectiveCleared)
                GC::fourthObjectiveCleared = true;
            else
                GC::thirdObjectiveCleared = true;
            invoke("returnToGame", kHandBackDelay);
        }
        break;
    default:
        break;
    }
}

void DestinationPoint::returnToGame() {
    if (!hasGpm("returnToGame")) return;
    // Undoes hideBoth, which leaves the ring alone; that is why hideRing is still needed further
    // down.
    setActive(gpm->mainCanvas, true);
    setActive(gpm->player, true);
    openNext("returnToGame");
    hideRing();
    // The text hides the controls again until the player closes the box.
    switch (GC::activeLevel) {
    case 4:
        showText(kDumpText);
        break;
    case 6:
        // endScene sets this flag before queuing the call, so the text shows on that path. A call
        // through endFade with the flag still false shows none.
        if (GC::secondObjectiveCleared) showText(kCollectText);
        break;
    case 8:
        if (GC::thirdObjectiveCleared || GC::fourthObjectiveCleared) showText(kDumpText);
        break;
    default:
        break;
    }
}

void DestinationPoint::Complete() {
    log("DP Complete");
    // The latch is tested first, so repeated calls log no controller warning. It is set only after
    // LevelComplete, so a call that found no controller leaves the zone able to complete later.
    if (completeTimeCheck || !hasGpm("Complete")) return;
    setActive(gpm->mainCanvas, true);
    gpm->LevelComplete();
    completeTimeCheck = true;
}

// ---------------------------------------------------------------- scripted-scene entry points

void DestinationPoint::startFade() {
    if (hasGpm("startFade")) gpm->fadeIn(0.0f);
}

void DestinationPoint::endFade() {
    // Checked here as well, so that without a controller the warning names endFade and
    // returnToGame is not entered.
    if (!hasGpm("endFade")) return;
    gpm->fadeIn(0.0f);
    returnToGame();
}

void DestinationPoint::Complete2() {
    if (!hasGpm("Complete2")) return;
    setActive(gpm->player, true);
    setActive(gpm->mainCanvas, true);
    setActive(gpm->mainCam, true);
    // Queues itself, so after the first call the three objects are switched on again every 9 s.
    invoke("Complete2", kComplete2Period);
}

void DestinationPoint::cc() {
    if (!GC::isRoboActive || !hasGpm("cc")) return;
    // Switching the camera off and on restarts it.
    setActive(gpm->mainCam, false);
    setActive(gpm->mainCam, true);
}

void DestinationPoint::Fail() {
    if (hasGpm("Fail")) gpm->GameOver();
}

} // namespace game
