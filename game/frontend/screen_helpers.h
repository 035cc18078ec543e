#pragma once
// Small helpers shared by the front-end screens.

#include "engine/audio/audio.h"
#include "engine/core/object.h"

namespace game {

/// Plays a screen's button click, when the screen has one.
inline void playClick(engine::AudioSource* sound) {
    if (sound) sound->play();
}

} // namespace game
