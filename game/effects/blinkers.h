#pragma once
// Blinkers that make the town feel alive: a siren, two alternating groups of lights and three
// direction arrows. Each step sets its objects and schedules the next step by name, so every
// cycle runs on game time and holds still while the game is frozen.

#include "engine/core/component.h"

#include <vector>

namespace engine {
class Object;
}

namespace game {

/// Four siren elements: 0, then 0 and 1, then 2, then 2 and 3, a step every 0.1 s.
class SirenScript : public engine::Component {
    ENGINE_COMPONENT(SirenScript)
public:
    std::vector<engine::Object*> siren;

    static constexpr float kStepSeconds = 0.1f;

    void start() override { first(); }
    void first();
    void second();
    void third();
    void fourth();

    static void describe(engine::TypeBuilder<SirenScript>& t);

private:
    void set(bool a, bool b, bool c, bool d, const char* next);
};

/// Two groups of lights, each on for `frequency` seconds in turn.
class BackLightsEffect : public engine::Component {
    ENGINE_COMPONENT(BackLightsEffect)
public:
    /// The objects that carry the lights of each group.
    std::vector<engine::Object*> firstLights;
    std::vector<engine::Object*> secondLights;
    float frequency = 0.5f;

    void start() override { showFirstLight(); }
    void showFirstLight();
    void showSecondLight();

    static void describe(engine::TypeBuilder<BackLightsEffect>& t);
};

/// Three arrows lit one after another, each for `interval` seconds.
class DirectionArrowAnim : public engine::Component {
    ENGINE_COMPONENT(DirectionArrowAnim)
public:
    std::vector<engine::Object*> Arrows;
    float interval = 0.7f;

    void start() override { one(); }
    void one();
    void two();
    void three();

    static void describe(engine::TypeBuilder<DirectionArrowAnim>& t);

private:
    void set(int lit, const char* next);
};

/// Keeps the first background-music object of the run alive across scene loads and removes every
/// copy a later scene brings, so the music plays on without restarting.
class BgSoundController : public engine::Component {
    ENGINE_COMPONENT(BgSoundController)
public:
    static BgSoundController* Instance() { return instance; }

    void awake() override;
    void onDestroy() override;

    static void describe(engine::TypeBuilder<BgSoundController>&) {}

private:
    static inline BgSoundController* instance = nullptr;
};

} // namespace game
