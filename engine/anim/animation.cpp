#include "engine/anim/animation.h"

#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Animator::setBool(std::string_view name, bool value) {
    if (!hasParameter(name)) {
        engine().log().warning("Animator on " + object().path() + " has no parameter \"" +
                               std::string(name) + "\"");
        return;
    }
    auto it = values_.find(name);
    if (it == values_.end())
        values_.emplace(std::string(name), value);
    else
        it->second = value;
}

bool Animator::getBool(std::string_view name) const {
    auto it = values_.find(name);
    return it != values_.end() && it->second;
}

bool Animator::hasParameter(std::string_view name) const {
    return std::find(parameters.begin(), parameters.end(), name) != parameters.end();
}

void ClipPlayer::awake() {
    // Clips may also have been added in code before the object woke.
    for (std::size_t i = 0; i < clipNames.size(); ++i) {
        if (clip(clipNames[i])) continue;
        AnimationClip c;
        c.name = clipNames[i];
        if (i < clipLengths.size()) c.length = clipLengths[i];
        if (i < clipLayers.size()) c.layer = clipLayers[i];
        clips_.push_back(std::move(c));
    }
}

AnimationClip* ClipPlayer::clip(std::string_view name) {
    for (AnimationClip& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

bool ClipPlayer::play(std::string_view name) {
    AnimationClip* c = clip(name);
    if (!c) return false;
    for (AnimationClip& other : clips_)
        if (&other != c && other.layer == c->layer) other.playing = false;
    c->playing = true;
    return true;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    for (const AnimationClip& c : clips_)
        if (c.name == name) return c.playing;
    return false;
}

const AnimationClip* ClipPlayer::current() const {
    for (const AnimationClip& c : clips_)
        if (c.playing && c.layer == 0) return &c;
    return nullptr;
}

void ClipPlayer::update() {
    const float dt = engine().time().deltaTime;
    for (AnimationClip& c : clips_) {
        if (!c.playing || c.length <= 0.0f) continue;
        c.time = std::fmod(c.time + dt * c.speed, c.length);
        if (c.time < 0.0f) c.time += c.length;
    }
}

} // namespace engine
