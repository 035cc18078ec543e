#pragma once
// A fire put out with the water spray. Every particle-collision report on this object raises
// the shared objective count; the fire steps down from high to medium to low at the 26th and
// 51st report and goes out at the 101st (counting from 0). What follows depends on the level:
// it completes, opens the next fire ("Now extinguish the city shop"), or hands play back.

#include "engine/core/component.h"

#include <vector>

namespace engine {
class Object;
class ParticleSystem;
} // namespace engine

namespace game {

class GamePlayManager;

class MyParticleSystem : public engine::Component {
    ENGINE_COMPONENT(MyParticleSystem)
public:
    /// A report as the particle system hands it over: the object on the other side.
    struct ParticleCollisionEvent {
        engine::Object* other = nullptr;
    };

    engine::ParticleSystem* part = nullptr; ///< the system on this object, captured at start
    std::vector<ParticleCollisionEvent> collisionEvents;
    /// The count just before the latest report raised it.
    float val = 0.0f;
    engine::Object* fireHigh = nullptr; ///< the content starts this one active
    engine::Object* fireMedium = nullptr;
    engine::Object* fireLow = nullptr;
    GamePlayManager* gpm = nullptr;

    static constexpr int kMediumAt = 25;
    static constexpr int kLowAt = 50;
    static constexpr int kOutAt = 100;
    static constexpr float kCompleteSceneDelay = 2.5f;
    static constexpr float kFollowUpDelay = 4.0f;

    void start() override;
    void onParticleCollision(engine::Object& other) override;

    // Reached as delayed calls by name.
    void completeScene();
    void returnToGame();
    void levelcomplete();

    static void describe(engine::TypeBuilder<MyParticleSystem>& t);

private:
    void swap(engine::Object* off, engine::Object* on) const;
    void setCanvas(bool active) const;
};

} // namespace game
