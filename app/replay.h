#pragma once
// Replay files: every input of a run by frame, with what is needed to refuse a wrong replay.
//
//   pondrage-replay 1
//   content 3f2a9c0d11e4b7a5        hash of every file of the content folder
//   seed 1
//   levels 1-6
//   F12 axis Vertical 1
//   F12 hold Gas
//   F300 press GamePlay Canvas/LevelComplete/Continue
//   frames 4210                     how many frames the recorded run lasted
//   end 3 8c1d0e55aa01f2b3          event count and a checksum of the lines above
//
// Axis values are written with enough digits to read back the same float.

#include "app/controls_feed.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pondrage {

struct ReplayFile {
    std::uint64_t contentHash = 0;
    std::uint64_t seed = 1;
    int firstLevel = 1;
    int lastLevel = 6;
    std::vector<InputEvent> events;
    std::uint64_t frames = 0;
};

/// Hash of every regular file under `dir` (names and bytes, in sorted order).
std::uint64_t hashContent(const std::filesystem::path& dir);

void writeReplay(std::ostream& out, const ReplayFile& replay);
/// Reads a replay; a damaged or truncated file gives nullopt and the reason.
std::optional<ReplayFile> readReplay(std::istream& in, std::string& error);

} // namespace pondrage
