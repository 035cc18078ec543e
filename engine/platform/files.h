#pragma once
// File operations whose system calls differ between the platforms the game runs on.

#include <filesystem>

namespace engine {

/// Renames `from` to `to` without ever replacing what is at `to`; false with errno set (EEXIST
/// when the name is taken). Atomic where the system can rename without replacing (Linux); else
/// renameNoReplaceByClaim.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
/// The same for systems with neither a no-replace rename nor hard links (the browser's file
/// system): `to` is claimed by creating it exclusively, then `from` is renamed over the claim.
/// Between the two steps the name holds an empty file; a failed rename removes the claim.
bool renameNoReplaceByClaim(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace engine
