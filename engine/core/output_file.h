#pragma once
// Files the game writes where a player told it to (a picture, a recording): only a regular file
// (replaced) or a new path (made). A folder cannot be written, a pipe would block the game until
// something read it, a device would swallow the bytes or never end, so those are refused before
// a byte is written. Links are followed: a link to a regular file writes that file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Why `file` may not be written ("it is a folder", "it is not a regular file (a pipe, a device
/// or a socket)"), or nothing when it may.
std::optional<std::string> outputFileProblem(const std::filesystem::path& file);

/// Writes `bytes` as the whole of `file` under the rule above. False with the reason in `error`
/// when the path is refused, or any write or the close fails (a full disk is told, never taken
/// for a written file).
bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

} // namespace engine
