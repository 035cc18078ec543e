#pragma once
// What the game's own code needs of the scene files beyond what the loader checks: the scenes it
// loads by name are in the table, each screen scene holds its screen component, and the arrays
// the screens and effects walk side by side are long enough.
//
// Problems are reported like the loader's: file, JSON pointer, what is wrong.

#include <string>
#include <vector>

namespace engine::content {
struct CheckedContent;
}

namespace game {

/// Appends one line per problem, on what the loader accepted; files it refused are left to its
/// own messages.
void checkGameContent(const engine::content::CheckedContent& checked,
                      std::vector<std::string>& errors);

} // namespace game
