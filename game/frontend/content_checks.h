#pragma once
// What the game's own code needs of the scene files beyond what the loader checks: the scenes it
// loads by name are in the table, each screen scene holds its screen component, and the arrays
// the screens and effects walk side by side are long enough.
//
// Problems are reported like the loader's: file, JSON pointer, what is wrong.

#include <filesystem>
#include <string>
#include <vector>

namespace game {

/// Appends one line per problem. Files the loader cannot read are left to its own messages.
void checkGameContent(const std::filesystem::path& contentDir, std::vector<std::string>& errors);

} // namespace game
