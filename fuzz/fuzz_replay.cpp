// Feeds arbitrary bytes to the replay reader. A file it accepts names what a run can be asked for,
// and writing it again gives a file that reads back as the same recording.

#include "app/limits.h"
#include "app/replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    const auto replay = pondrage::readReplay(in, error);
    if (!replay) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!pondrage::levelRangeOk(replay->firstLevel, replay->lastLevel)) std::abort();
    if (replay->frames > pondrage::kMaxRunFrames) std::abort();
    for (const engine::InputEvent& e : replay->events)
        if (e.frame > replay->frames) std::abort();
    std::ostringstream out;
    pondrage::writeReplay(out, *replay);
    std::istringstream back(out.str());
    const auto again = pondrage::readReplay(back, error);
    if (!again || again->events.size() != replay->events.size() || again->seed != replay->seed ||
        again->frames != replay->frames)
        std::abort();
    return 0;
}
