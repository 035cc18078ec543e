#pragma once
// What a run may ask for, the same for the command line, play scripts and replay files, and the
// bounded reading of the text files a player hands the game.

#include "game/level/level_manager.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace pondrage {

/// Levels the game has, numbered from 1.
inline constexpr int kLevelCount = game::LevelManager::kLevelCount;
/// The longest run anything may ask for: a day of game time. Far beyond any real session, and
/// small enough that the frame count of it is exact and finishes.
inline constexpr double kMaxRunSeconds = 86400.0;
/// A day of frames of 1/60 s, the headless clock a recording runs on.
inline constexpr std::uint64_t kMaxRunFrames = 86400ull * 60ull;

/// True for 1 <= first <= last <= kLevelCount.
bool levelRangeOk(int first, int last);
/// "A-B" (or "N" when `single` allows it) into a level range; false when it is not one.
bool parseLevelRange(std::string_view text, int& first, int& last, bool single);
/// "from 1 to 7": the words for the range, for messages.
std::string levelRangeWords();

/// True when `seconds` is a duration a run may last (finite, 0 to a day).
bool durationOk(double seconds);
/// Frames of `frameSeconds` that cover `seconds`; `seconds` must be durationOk.
long framesFor(double seconds, float frameSeconds);

/// Reads one line into `line` (without the newline). A line longer than `maxChars` stops the
/// reading there with `tooLong` set (the caller refuses the input; the rest is never read).
/// False at the end of the input.
bool readLine(std::istream& in, std::string& line, std::size_t maxChars, bool& tooLong);

/// A short excerpt of outside text safe to print: control bytes and bytes outside ASCII escaped,
/// cut to about `maxChars` with "..." when longer.
std::string excerpt(std::string_view text, std::size_t maxChars = 32);

} // namespace pondrage
