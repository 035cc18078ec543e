/*
 * Runs each blinker as a loop of named steps: a step switches its objects, then schedules its
 * successor by name after a delay, and the last step names the first again. The header's start
 * methods set the loops going. The music controller works apart from them, through a static
 * pointer that marks the one surviving object.
 */
#include "game/effects/blinkers.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "game/level/scene_refs.h"

namespace game {

namespace {
/// Content may give fewer entries than a cycle switches; the missing ones are skipped.
engine::Object* at(const std::vector<engine::Object*>& list, std::size_t i) {
    return i < list.size() ? list[i] : nullptr;
}
} // namespace

// ---------------------------------------------------------------- siren

void SirenScript::describe(engine::TypeBuilder<SirenScript>& t) {
    t.required("siren", &SirenScript::siren);
    // The strings handed to invoke repeat these op names, so a rename has to change both.
    t.op("first", &SirenScript::first)
        .op("second", &SirenScript::second)
        .op("third", &SirenScript::third)
        .op("fourth", &SirenScript::fourth);
}

void SirenScript::set(bool a, bool b, bool c, bool d, const char* next) {
    setActive(at(siren, 0), a);
    setActive(at(siren, 1), b);
    setActive(at(siren, 2), c);
    setActive(at(siren, 3), d);
    // Each pattern holds for one step, so the four steps repeat every 0.4 s.
    invoke(next, kStepSeconds);
}

void SirenScript::first() {
    set(true, false, false, false, "second");
}
void SirenScript::second() {
    set(true, true, false, false, "third");
}
void SirenScript::third() {
    set(false, false, true, false, "fourth");
}
void SirenScript::fourth() {
    set(false, false, true, true, "first");
}

// ---------------------------------------------------------------- back lights

void BackLightsEffect::describe(engine::TypeBuilder<BackLightsEffect>& t) {
    t.required("firstLights", &BackLightsEffect::firstLights)
        .required("secondLights", &BackLightsEffect::secondLights)
        .field("frequency", &BackLightsEffect::frequency);
    t.op("showFirstLight", &BackLightsEffect::showFirstLight)
        .op("showSecondLight", &BackLightsEffect::showSecondLight);
}

void BackLightsEffect::showFirstLight() {
    // The first list sets the count: with three first lights and two second, i = 2 finds no
    // partner, while surplus second lights are never switched.
    for (std::size_t i = 0; i < firstLights.size(); ++i) {
        setActive(firstLights[i], true);
        setActive(at(secondLights, i), false);
    }
    invoke("showSecondLight", frequency);
}

void BackLightsEffect::showSecondLight() {
    for (std::size_t i = 0; i < firstLights.size(); ++i) {
        setActive(firstLights[i], false);
        setActive(at(secondLights, i), true);
    }
    // The frequency is a delay in seconds, not a rate: 0.5 gives a full cycle of 1 s.
    invoke("showFirstLight", frequency);
}

// ---------------------------------------------------------------- arrows

void DirectionArrowAnim::describe(engine::TypeBuilder<DirectionArrowAnim>& t) {
    t.required("Arrows", &DirectionArrowAnim::Arrows)
        .field("interval", &DirectionArrowAnim::interval);
    t.op("one", &DirectionArrowAnim::one)
        .op("two", &DirectionArrowAnim::two)
        .op("three", &DirectionArrowAnim::three);
}

void DirectionArrowAnim::set(int lit, const char* next) {
    // Exactly three slots are walked, so a fourth arrow would keep its state. With lit = 1 they
    // become off, on, off.
    for (int i = 0; i < 3; ++i)
        setActive(at(Arrows, static_cast<std::size_t>(i)), i == lit);
    invoke(next, interval);
}

void DirectionArrowAnim::one() {
    set(0, "two");
}
void DirectionArrowAnim::two() {
    set(1, "three");
}
void DirectionArrowAnim::three() {
    set(2, "one");
}

// ---------------------------------------------------------------- music

void BgSoundController::awake() {
    if (instance && instance != this) {
        // The newcomer's music object says how loud the music plays in its scene: the music
        // that goes on takes that level, so the menus sound as they did before a level turned
        // it down.
        auto* authored = object().getComponent<engine::AudioSource>();
        auto* playing = instance->object().getComponent<engine::AudioSource>();
        // The level changes only when both objects carry a source.
        if (authored && playing) playing->volume = authored->volume;
        engine().destroyImmediate(object());
        // Leaving here keeps instance on the survivor rather than the object just destroyed.
        return;
    }
    instance = this;
    object().dontDestroyOnLoad();
}

void BgSoundController::onDestroy() {
    // Only the registered object clears the pointer; a duplicate going away must leave the
    // survivor registered.
    if (instance == this) instance = nullptr;
}

} // namespace game
