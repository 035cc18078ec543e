#pragma once
// Replay files: every input of a run by frame, with what is needed to refuse a wrong replay.
//
//   pondrage-replay 1
//   content 3f2a9c0d11e4b7a5        hash of every file of the content folder
//   seed 1
//   levels 1-6                      "levels 1-6 app" when the run started from the first scene
//   F12 axis Vertical 1
//   F12 hold Gas
//   F300 press GamePlay Canvas/LevelComplete/Continue
//   F420 back                       the device's back key
//   frames 4210                     how many frames the recorded run lasted
//   end 3 8c1d0e55aa01f2b3          event count and a checksum of the lines above
//
// Axis values are written with enough digits to read back the same float.

#include "engine/controls/controls_feed.h"

#include <cstddef>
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
    /// The run started from the first scene (the whole app), not in the gameplay scene.
    bool fromFirstScene = false;
    std::vector<engine::InputEvent> events;
    std::uint64_t frames = 0;
};

/// Hash of every regular file under `dir` (names and bytes, in sorted order).
std::uint64_t hashContent(const std::filesystem::path& dir);

void writeReplay(std::ostream& out, const ReplayFile& replay);
/// A recording's lines are short: a frame, a word, a control name and a value.
inline constexpr std::size_t kMaxReplayLineChars = 4096;
/// A day of every control changing every frame stays well below this.
inline constexpr std::uintmax_t kMaxReplayBytes = 256ull * 1024 * 1024;

/// Reads a replay; a damaged or truncated file gives nullopt and the reason. The header must name
/// what a run can be asked for (levels within the game's, at most a day of frames).
std::optional<ReplayFile> readReplay(std::istream& in, std::string& error);

} // namespace pondrage
