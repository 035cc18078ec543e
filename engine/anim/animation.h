#pragma once
// Animation stand-ins: a state machine driven by named bool parameters, and a clip player with
// named clips. Poses are not computed; the parameters and clip states are what the game and its
// tests read (and what a renderer will later show).

#include "engine/core/component.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    float speed = 1.0f;
    /// Bool parameters the state machine knows; setting an unknown one is ignored with a warning.
    std::vector<std::string> parameters;

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    static void describe(TypeBuilder<Animator>& t) {
        t.field("speed", &Animator::speed).field("parameters", &Animator::parameters);
    }

private:
    std::map<std::string, bool, std::less<>> values_;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;
    float speed = 1.0f;
    float time = 0.0f;
    int layer = 0;
    bool playing = false;
};

/// Plays named clips. Playing one stops the other clips of its layer. Time advances with the
/// game's frame duration times the clip's speed, wrapping over the clip's length.
class ClipPlayer : public Component {
    ENGINE_COMPONENT(ClipPlayer)
public:
    std::vector<std::string> clipNames;
    std::vector<float> clipLengths;
    std::vector<int> clipLayers;

    AnimationClip* clip(std::string_view name);
    /// Plays a clip by name; false for an unknown name.
    bool play(std::string_view name);
    bool isPlaying(std::string_view name) const;
    /// The clip playing on layer 0, or null.
    const AnimationClip* current() const;

    void awake() override;
    void update() override;

    static void describe(TypeBuilder<ClipPlayer>& t) {
        t.field("clips", &ClipPlayer::clipNames)
            .field("lengths", &ClipPlayer::clipLengths)
            .field("layers", &ClipPlayer::clipLayers);
    }

private:
    std::vector<AnimationClip> clips_;
};

} // namespace engine
