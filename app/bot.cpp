#include "app/bot.h"

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/ui/shown.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "game/level/level_manager.h"
#include "game/level/level_outcome.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pondrage {

namespace {

constexpr const char* kTargetTags[] = {"barrel", "car", "container"};
constexpr const char* kFlagTags[] = {"checkPoint", "Finish"};
constexpr const char* kZoneTags[] = {"basket", "box"};
/// Every tag the bot lists, in the order it reads them off the screen.
constexpr const char* kListOrder[] = {"barrel",     "car",    "container", "fire",
                                      "checkPoint", "Finish", "basket",    "box"};
/// Where the bot stands to hose a fire down: the water arcs onto it from here.
constexpr float kSprayNear = 5.0f;
constexpr float kSprayFar = 8.0f;
/// Close enough to a zone's centre to stop and wait in it.
constexpr float kZoneStop = 1.2f;
/// Centre distance at which the goose is taken to be touching a target.
constexpr float kContactDistance = 2.6f;
constexpr double kBackoffSeconds = 1.1;
constexpr double kUnstickSeconds = 1.2;
constexpr double kTurnSeconds = 2.5;
/// Game seconds the bot may spend on one front-end screen before it gives up.
constexpr double kScreenSeconds = 60.0;
/// How long the bot looks at a message before it closes it.
constexpr double kReadSeconds = 1.0;
/// The goose should cover this much ground in the check interval while it drives.
constexpr float kStuckDistance = 0.6f;
constexpr double kStuckInterval = 1.5;

float flatDistance(const engine::Vec3& a, const engine::Vec3& b) {
    return glm::length(engine::Vec2(a.x - b.x, a.z - b.z));
}

} // namespace

Bot::Bot(engine::Engine& engine, engine::ControlsFeed& controls, BotSettings settings,
         engine::Random random)
    : engine_(engine), controls_(controls), shown_(engine.service<engine::ShownWidgets>()),
      settings_(std::move(settings)), random_(random), level_(settings_.firstLevel) {
    // The engine keeps each tag's list for its life: looked up once.
    static_assert(std::size(kTargetTags) == std::size(Tagged{}.targets));
    static_assert(std::size(kFlagTags) == std::size(Tagged{}.flags));
    static_assert(std::size(kZoneTags) == std::size(Tagged{}.zones));
    tagged_.player = &engine_.objectsTagged("Player");
    for (std::size_t i = 0; i < std::size(kTargetTags); ++i)
        tagged_.targets[i] = &engine_.objectsTagged(kTargetTags[i]);
    tagged_.fire = &engine_.objectsTagged("fire");
    for (std::size_t i = 0; i < std::size(kFlagTags); ++i)
        tagged_.flags[i] = &engine_.objectsTagged(kFlagTags[i]);
    for (std::size_t i = 0; i < std::size(kZoneTags); ++i)
        tagged_.zones[i] = &engine_.objectsTagged(kZoneTags[i]);
    outcomes_ = engine_.events().subscribe<game::LevelOutcome>([this](const game::LevelOutcome& o) {
        (o.result == game::LevelOutcome::Result::Completed ? report_.completed : report_.failed)
            .push_back(o.level);
    });
}

bool Bot::step() {
    look();
    if (engine_.activeScene() != scene_) onNewScene();
    if (settings_.fromFirstScene && engine_.activeSceneName() != "GamePlay") {
        if (!navigateMenus()) {
            setDrive(0.0f, 0.0f);
            return false;
        }
        return true;
    }
    if (!handlePanels()) {
        setDrive(0.0f, 0.0f);
        return false;
    }
    if (engine_.time().time - levelStart_ > settings_.levelSeconds && !outcomeSeen_) {
        report_.failed.push_back(level_);
        report_.reason = "gave up on level " + std::to_string(level_) + " after " +
                         std::to_string(static_cast<int>(settings_.levelSeconds)) + " s";
        setDrive(0.0f, 0.0f);
        return false;
    }
    return true;
}

void Bot::onNewScene() {
    scene_ = engine_.activeScene();
    levelStart_ = engine_.time().time;
    outcomeSeen_ = false;
    pressedContinue_ = false;
    menuPressed_ = false;
    reading_.clear();
    mode_ = Mode::Seek;
    target_ = nullptr;
    spent_.clear();
    objectiveLevel_ = false;
    spraying_ = false;
    lastCheckTime_ = levelStart_;
    if (engine::Object* g = view_.goose) lastCheckPos_ = g->position();
}

void Bot::look() {
    // What the bot reads this frame: the tagged objects of the running scene, and what the UI
    // keeps of its shown widgets. No walk over the scene.
    view_.goose = nullptr;
    view_.targets.clear();
    view_.fires.clear();
    view_.flags.clear();
    view_.zones.clear();
    view_.scene = engine_.activeScene();
    const engine::Scene* scene = view_.scene;
    if (!scene) return;
    // Listed by kind, in no set order within a kind: a choice between equals goes by
    // listedBefore, so no list needs sorting.
    auto collect = [&](const std::vector<engine::Object*>& tagged,
                       std::vector<engine::Object*>& out) {
        for (engine::Object* o : tagged)
            if (o->activeInHierarchy() && &o->scene() == scene) out.push_back(o);
    };
    // The first "Player" object in tree order is the goose root; its parts may be tagged too.
    for (engine::Object* o : *tagged_.player)
        if (o->activeInHierarchy() && &o->scene() == scene &&
            (!view_.goose || scene->precedes(*o, *view_.goose)))
            view_.goose = o;
    for (const auto* list : tagged_.targets)
        collect(*list, view_.targets);
    collect(*tagged_.fire, view_.fires);
    for (const auto* list : tagged_.flags)
        collect(*list, view_.flags);
    for (const auto* list : tagged_.zones)
        collect(*list, view_.zones);
}

bool Bot::listedBefore(const engine::Object& a, const engine::Object& b) const {
    // As a player reads the screen: kind by kind (in the order of the tag lists above), and
    // within a kind in tree order.
    auto kind = [](const engine::Object& o) {
        std::size_t k = 0;
        while (k < std::size(kListOrder) && !o.compareTag(kListOrder[k]))
            ++k;
        return k;
    };
    const std::size_t ka = kind(a), kb = kind(b);
    return ka != kb ? ka < kb : view_.scene->precedes(a, b);
}

std::string Bot::shownButton(std::string_view op) const {
    const engine::Button* b =
        shown_ && view_.scene ? shown_->findButton(*view_.scene, op) : nullptr;
    return b ? b->object().path() : std::string();
}

std::string Bot::shownButton(std::string_view op, int arg) const {
    const engine::Button* b =
        shown_ && view_.scene ? shown_->findButton(*view_.scene, op, arg) : nullptr;
    return b ? b->object().path() : std::string();
}

bool Bot::pressAfterReading(std::string_view op, const std::optional<int>& arg) {
    const std::string button = arg ? shownButton(op, *arg) : shownButton(op);
    if (button.empty()) return false;
    if (button != reading_) {
        reading_ = button;
        readingSince_ = engine_.time().time;
        return false;
    }
    if (engine_.time().time - readingSince_ < kReadSeconds) return false;
    reading_.clear();
    return controls_.press(button);
}

bool Bot::navigateMenus() {
    const std::string& scene = engine_.activeSceneName();
    // The loading screen needs nothing: it moves on by itself. A screen that is still there long
    // after its button was pressed (a level that stays locked, a button that does nothing) is a
    // dead end: the bot says so rather than wait for ever.
    if (engine_.time().time - levelStart_ > kScreenSeconds) {
        report_.reason = "stuck on the " + scene + " screen" +
                         (menuPressed_ ? ": pressing its button led nowhere" : "");
        return false;
    }
    if (menuPressed_) return true; // on its way to the next screen
    auto press = [&](std::string_view op, const std::optional<int>& arg = std::nullopt) {
        if (pressAfterReading(op, arg)) menuPressed_ = true;
    };
    const bool freeMode = level_ >= game::LevelManager::kFreeModeLevel;
    if (scene == "MainMenu") {
        // The privacy question comes first; the bot agrees, as most players do.
        if (!shownButton("acceptPolicy").empty()) {
            pressAfterReading("acceptPolicy");
            return true;
        }
        // A run that starts further in than level 1 opens every level first, with the menu's
        // own unlock-all button.
        if (settings_.firstLevel > 1 && !unlockedAll_) {
            if (pressAfterReading("UnlockAll")) unlockedAll_ = true;
            return true;
        }
        press("toModeSelection");
    } else if (scene == "ModeSelection") {
        if (freeMode && shownText("Finish level 3 to unlock free mode")) {
            report_.reason = "free mode is still locked";
            return false;
        }
        if (freeMode)
            press("toGamePlay");
        else if (!visitedCharacters_)
            press("toVehicleSelection");
        else
            press("toLevelSelection");
    } else if (scene == "CharacterSelection") {
        visitedCharacters_ = true;
        press("toLevelSelection");
    } else if (scene == "VehicleSelection") {
        press("toLevelSelection");
    } else if (scene == "LevelSelection") {
        if (shownText("This level is still locked")) {
            report_.reason = "level " + std::to_string(level_) + " is still locked";
            return false;
        }
        press("selectLevel", level_);
    }
    return true;
}

bool Bot::shownText(std::string_view text) const {
    return shown_ && view_.scene && shown_->showsText(*view_.scene, text);
}

bool Bot::handlePanels() {
    if (pressedContinue_) return true; // the next level is loading; the old panels still show
    // The level-complete screen, read off its title as a player would: go on to the next level
    // (the last level's screen has no way on) or stop after the last. The outcome itself is
    // counted from the game's announcement.
    if (shownText("Level Complete")) {
        outcomeSeen_ = true;
        setDrive(0.0f, 0.0f);
        if (level_ >= settings_.lastLevel) return false;
        const std::string next = shownButton("continueBtn");
        // The series' last level has no way on: free mode is reached from the mode screen.
        const std::string menu = shownButton("toMainMenu");
        if (next.empty() && settings_.fromFirstScene && level_ == 6 && !menu.empty()) {
            pressedContinue_ = true;
            controls_.press(menu);
            ++level_;
            return true;
        }
        if (next.empty()) {
            report_.reason = "level " + std::to_string(level_) + " completed but shows no way on";
            return false;
        }
        pressedContinue_ = true;
        controls_.press(next);
        ++level_;
        return true;
    }
    if (shownText("Level Failed")) {
        if (!outcomeSeen_) {
            outcomeSeen_ = true;
            report_.reason = "level " + std::to_string(level_) + " failed";
        }
        return false;
    }
    // The objective box and the tutorial are read for a moment, then closed.
    // Names as views: read every frame, they are not copied into strings first.
    for (const std::string_view op :
         {std::string_view("hideObjBox"), std::string_view("endTutorial")}) {
        const std::string button = shownButton(op);
        if (button.empty()) continue;
        setDrive(0.0f, 0.0f);
        if (button != reading_) {
            reading_ = button;
            readingSince_ = engine_.time().time;
        } else if (engine_.time().time - readingSince_ >= kReadSeconds) {
            controls_.press(button);
            reading_.clear();
        }
        return true;
    }
    drive();
    return true;
}

engine::Object* Bot::chooseTarget(const engine::Object& goose) {
    engine::Object* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    const std::vector<engine::Object*>& candidates = view_.targets;
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (engine::Object* o : candidates) {
            if (pass == 0 && spent_.contains(o->handle())) continue;
            const float d = flatDistance(o->position(), goose.position());
            // Keep the current target unless another is much nearer: no dithering between two.
            const float bias = o == target_.get() ? 0.7f : 1.0f;
            if (d * bias < bestDistance ||
                (d * bias == bestDistance && best && listedBefore(*o, *best))) {
                bestDistance = d * bias;
                best = o;
            }
        }
        // Every target left was rammed once already: the hit may not have counted, ram again.
        if (!best && pass == 0) spent_.clear();
    }
    return best;
}

void Bot::drive() {
    engine::Object* goose = view_.goose;
    if (!goose) {
        setDrive(0.0f, 0.0f);
        return;
    }
    const double now = engine_.time().time;
    if (mode_ != Mode::Seek && now >= modeUntil_) {
        mode_ = Mode::Seek;
        lastCheckTime_ = now;
        lastCheckPos_ = goose->position();
    }
    if (mode_ == Mode::Backoff) {
        setDrive(-1.0f, 0.0f);
        return;
    }
    if (mode_ == Mode::Unstick) {
        setDrive(-1.0f, unstickSteer_);
        return;
    }
    if (mode_ == Mode::Turn) {
        // Reversing with the wheel turned away swings the nose towards the target.
        const engine::Object* t = target_.get();
        if (t && t->activeInHierarchy()) {
            const engine::Vec3 local =
                goose->inverseTransformDirection(t->position() - goose->position());
            if (std::abs(glm::degrees(engine::fm::atan2(local.x, local.z))) < 25.0f)
                mode_ = Mode::Seek;
        } else {
            mode_ = Mode::Seek;
        }
        if (mode_ == Mode::Turn) {
            setDrive(-0.6f, turnSteer_);
            return;
        }
        lastCheckTime_ = now;
        lastCheckPos_ = goose->position();
    }

    if (driveObjective(*goose)) return;
    if (spraying_) setSpray(false);

    engine::Object* target = objectiveLevel_ ? nullptr : chooseTarget(*goose);
    target_ = target;
    if (!target) {
        setDrive(0.0f, 0.0f);
        return;
    }
    const float distance = flatDistance(target->position(), goose->position());
    if (distance < kContactDistance) {
        if (target->compareTag("barrel")) spent_.insert(target->handle());
        mode_ = Mode::Backoff;
        // A little variety in how far it backs off, so two rams never follow the same line.
        modeUntil_ = now + kBackoffSeconds + random_.range(0.0f, 0.4f);
        setDrive(-1.0f, 0.0f);
        return;
    }
    if (unstickIfStuck(*goose)) return;
    // A target inside the turning circle would be circled for ever: back round to face it.
    const engine::Vec3 local =
        goose->inverseTransformDirection(target->position() - goose->position());
    const float bearing = glm::degrees(engine::fm::atan2(local.x, local.z));
    if (std::abs(bearing) > 70.0f && distance < 10.0f) {
        mode_ = Mode::Turn;
        modeUntil_ = now + kTurnSeconds;
        turnSteer_ = bearing > 0.0f ? -1.0f : 1.0f;
        setDrive(-0.6f, turnSteer_);
        return;
    }
    steerTowards(*goose, target->position(), 1.0f);
}

bool Bot::driveObjective(engine::Object& goose) {
    if (!view_.fires.empty() || !view_.flags.empty() || !view_.zones.empty())
        objectiveLevel_ = true;
    auto nearest = [&](const std::vector<engine::Object*>& list) {
        engine::Object* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (engine::Object* o : list) {
            const float d = flatDistance(o->position(), goose.position());
            if (d < bestDistance || (d == bestDistance && best && listedBefore(*o, *best))) {
                bestDistance = d;
                best = o;
            }
        }
        return best;
    };
    if (engine::Object* fire = nearest(view_.fires)) {
        target_ = fire;
        sprayFire(goose, *fire);
        return true;
    }
    if (spraying_) setSpray(false);
    if (engine::Object* flag = nearest(view_.flags)) {
        // Flags are run through at speed.
        target_ = flag;
        if (!unstickIfStuck(goose)) steerTowards(goose, flag->position(), 1.0f);
        return true;
    }
    if (engine::Object* zone = nearest(view_.zones)) {
        target_ = zone;
        standIn(goose, *zone);
        return true;
    }
    if (objectiveLevel_) {
        // Between two objectives: wait for the next one to show.
        setDrive(0.0f, 0.0f);
        holdStill(goose);
        return true;
    }
    return false;
}

void Bot::sprayFire(engine::Object& goose, const engine::Object& fire) {
    const float distance = flatDistance(fire.position(), goose.position());
    const engine::Vec3 local = goose.inverseTransformDirection(fire.position() - goose.position());
    const float bearing = glm::degrees(engine::fm::atan2(local.x, local.z));
    if (distance > kSprayFar) {
        setSpray(false);
        if (unstickIfStuck(goose)) return;
        steerTowards(goose, fire.position(), distance > 2.0f * kSprayFar ? 1.0f : 0.5f);
        return;
    }
    if (distance < kSprayNear) {
        setSpray(false);
        setDrive(-0.6f, 0.0f);
        return;
    }
    if (std::abs(bearing) > 6.0f) {
        // Turn on the spot as far as the goose can: creep with the wheel over.
        setSpray(false);
        steerTowards(goose, fire.position(), 0.25f);
        return;
    }
    // In range and facing it: stand and hose the flames, the nozzle at its middle pitch.
    setDrive(0.0f, 0.0f);
    setAxis("SprayAim", 0.0f);
    setSpray(true);
    holdStill(goose);
}

void Bot::standIn(engine::Object& goose, const engine::Object& zone) {
    const float distance = flatDistance(zone.position(), goose.position());
    if (distance < kZoneStop) {
        setDrive(0.0f, 0.0f);
        holdStill(goose);
        return;
    }
    // Slow on the way in, so the goose stops inside rather than beyond.
    if (unstickIfStuck(goose)) return;
    steerTowards(goose, zone.position(), std::clamp(distance / 8.0f, 0.3f, 1.0f));
}

bool Bot::unstickIfStuck(const engine::Object& goose) {
    const double now = engine_.time().time;
    if (now - lastCheckTime_ < kStuckInterval) return false;
    const bool stuck = flatDistance(goose.position(), lastCheckPos_) < kStuckDistance;
    lastCheckTime_ = now;
    lastCheckPos_ = goose.position();
    if (!stuck) return false;
    mode_ = Mode::Unstick;
    modeUntil_ = now + kUnstickSeconds;
    unstickSteer_ = random_.value() < 0.5f ? -1.0f : 1.0f;
    setDrive(-1.0f, unstickSteer_);
    return true;
}

void Bot::setSpray(bool on) {
    if (on == spraying_) return;
    if (on) {
        // A finger held on the spray button; lifted again when the fire is out.
        const std::string button = shownButton("sprayOn");
        if (button.empty() || !controls_.down(button)) return;
        sprayButton_ = button;
    } else {
        controls_.up(sprayButton_);
        sprayButton_.clear();
    }
    spraying_ = on;
}

void Bot::holdStill(const engine::Object& goose) {
    lastCheckTime_ = engine_.time().time;
    lastCheckPos_ = goose.position();
}

void Bot::steerTowards(const engine::Object& goose, const engine::Vec3& target, float throttle) {
    const engine::Vec3 local = goose.inverseTransformDirection(target - goose.position());
    const float angle = glm::degrees(engine::fm::atan2(local.x, local.z));
    // Steps of 0.05, as a thumb on a stick: fewer distinct inputs to record.
    setDrive(throttle, std::round(std::clamp(angle / 25.0f, -1.0f, 1.0f) * 20.0f) / 20.0f);
}

void Bot::setDrive(float throttle, float steer) {
    // The scheme on screen: pedals and the wheel in button mode, the stick otherwise.
    const engine::Object* goose = view_.goose;
    const auto* vehicle = goose ? goose->getComponent<engine::VehicleController>() : nullptr;
    const auto& settings = *engine_.service<engine::VehicleSettings>();
    const bool pedals = vehicle && vehicle->activeControlMode() == 1;
    if (pedals) {
        holdButton(vehicle->gasButton, throttle > 0.0f);
        holdButton(vehicle->brakeButton, throttle < 0.0f);
        if (settings.useSteeringWheel)
            setAxis(settings.wheelAxis, steer);
        else if (settings.useTilt)
            setAxis(settings.tiltAxis, steer);
        else {
            holdButton(vehicle->leftButton, steer < -0.3f);
            holdButton(vehicle->rightButton, steer > 0.3f);
        }
    } else {
        setAxis(settings.verticalAxis, throttle);
        setAxis(settings.horizontalAxis, steer);
    }
}

void Bot::setAxis(const std::string& axis, float value) {
    // Only changes are fed in, as a thumb on a stick would move.
    auto it =
        std::find_if(axes_.begin(), axes_.end(), [&](const auto& a) { return a.first == axis; });
    if (it == axes_.end())
        axes_.emplace_back(axis, value);
    else if (it->second == value)
        return;
    else
        it->second = value;
    controls_.setAxis(axis, value);
}

void Bot::holdButton(const std::string& button, bool down) {
    const bool held = held_.contains(button);
    if (down == held) return;
    if (down) {
        held_.insert(button);
        controls_.hold(button);
    } else {
        held_.erase(button);
        controls_.release(button);
    }
}

} // namespace pondrage
