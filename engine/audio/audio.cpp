#include "engine/audio/audio.h"

namespace engine {

void AudioSource::play() {
    playing_ = true;
    ++playCount_;
}

} // namespace engine
