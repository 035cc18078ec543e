#pragma once
// Where the game keeps the player's files: ($XDG_DATA_HOME or ~/.local/share)/pondrage.

#include <filesystem>

namespace engine {

/// The game's folder under the user's data directory. A relative $XDG_DATA_HOME is ignored, as
/// the XDG rules ask. Without a usable home the current directory is used.
std::filesystem::path userDataDirectory();

} // namespace engine
