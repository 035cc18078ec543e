#pragma once
// What a player sees, hears and feels of every ram: a knock on wood or a crunch on metal, as loud
// as the ram was hard; the camera's shake, near rams and explosions shaking it most; a car or
// container that darkens at its first counted hit and smokes from its second; and "1 / 3" over
// it for most of a second. None of it touches the target's count, timeline, body or tag: it only
// reads them.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/events.h"

#include <string>
#include <vector>

namespace engine {
class AudioSource;
class Camera;
class Label;
class Object;
} // namespace engine

namespace game {

class barrelHit;

/// A jolt for the camera: `strength` 1 is an explosion next to it; it fades with distance.
struct CameraJolt {
    engine::Vec3 at{0.0f};
    float strength = 1.0f;
};

/// On the main camera: shakes the picture (never the camera object, so the chase camera and all
/// that reads the camera's pose are untouched), strongest just after a jolt, gone after about
/// 0.3 s. It runs on real time: a paused game's picture settles too.
class CameraShake : public engine::Component {
    ENGINE_COMPONENT(CameraShake)
public:
    /// At full strength: how far the picture moves (metres) and turns (degrees).
    float maxOffset = 0.3f;
    float maxAngle = 1.5f;
    /// Seconds for a jolt to die away.
    float decay = 0.3f;
    /// Jolts this far away (metres) still shake at half strength.
    float halfDistance = 12.0f;

    void awake() override;
    void update() override;
    void onDestroy() override;
    void jolt(const CameraJolt& j);
    /// How much shake is left, 0 to 1.
    float trauma() const { return trauma_; }

    static void describe(engine::TypeBuilder<CameraShake>& t);

private:
    engine::EventHub::Subscription jolts_;
    engine::Camera* camera_ = nullptr;
    float trauma_ = 0.0f;
    float clock_ = 0.0f;
};

/// "1 / 3" over a target for under a second: a canvas label kept over the target's place on the
/// screen.
class HitPopup : public engine::Component {
    ENGINE_COMPONENT(HitPopup)
public:
    engine::Label* label = nullptr;
    /// The camera whose picture the label sits over.
    engine::Object* view = nullptr;
    float seconds = 0.8f;
    /// How high over the target's origin, in metres.
    float height = 2.5f;

    void show(const engine::Object& target, const std::string& text);
    void lateUpdate() override;
    bool showing() const { return left_ > 0.0f; }

    static void describe(engine::TypeBuilder<HitPopup>& t);

private:
    void place();
    const engine::Object* target_ = nullptr;
    float left_ = 0.0f;
};

/// Beside a target's barrelHit, after it on the object (its contact handler has counted first).
class RamFeedback : public engine::Component {
    ENGINE_COMPONENT(RamFeedback)
public:
    /// The knock or crunch; its volume is set by each ram's speed.
    engine::AudioSource* impact = nullptr;
    /// Bumps slower than this (m/s) make no sound unless they count; this fast or faster are at
    /// full volume.
    float quietSpeed = 1.0f;
    float fullSpeed = 8.0f;
    /// Materials the model takes at the first counted hit (slots in order; empty keeps one).
    std::vector<std::string> dentedMaterials;
    /// Switched on at the second counted hit: a damaged car's smoke.
    engine::Object* smoke = nullptr;
    HitPopup* popup = nullptr;

    void awake() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void update() override;

    static void describe(engine::TypeBuilder<RamFeedback>& t);

private:
    barrelHit* target_ = nullptr;
    int shownHits_ = 0;
    bool barrelCounted_ = false;
    bool exploded_ = false;
};

} // namespace game
