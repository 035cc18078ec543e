#pragma once
// Where the game keeps the player's files: ($XDG_DATA_HOME or ~/.local/share)/pondrage.

#include <filesystem>

namespace engine {

/// The game's folder under the user's data directory. A relative $XDG_DATA_HOME is ignored, as
/// the XDG rules ask. Empty when there is no usable home ($HOME unset and no passwd entry): the
/// player's files never land in whatever folder the game happened to start from.
std::filesystem::path userDataDirectory();
/// The same rule on given values: `xdgDataHome` may be null, `home` empty.
std::filesystem::path userDataDirectory(const char* xdgDataHome, const std::filesystem::path& home);

} // namespace engine
