#pragma once
// The sounds and fonts scene files name: every AudioSource clip must be one of the game's sounds,
// every Label font a font there is, alignments and fills ones the painter knows. (Picture names
// are the content's own: the painter draws the ones it has no picture for as plain or rounded
// rectangles.) Problems are reported like the loader's: file, JSON pointer, what is wrong.

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

/// Appends one line per problem. Files that cannot be read are left to the loader's messages.
void checkContentMedia(const std::filesystem::path& contentDir, std::vector<std::string>& errors);

} // namespace engine
