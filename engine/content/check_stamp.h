#pragma once
// What the start-up checks of a content folder found good, remembered between starts. The
// checks read and parse every scene of the game (most of a headless start); a start whose
// content is byte for byte what this same build of the game checked before need not do that
// again, and parses each scene only when it loads it (which still checks that file whole, as
// every load does).
//
// The stamp is one small file beside the player's preferences, holding a key made from the
// build's own identity and every byte the checks read. A changed byte anywhere, another
// build, a missing file or any doubt about the stamp itself means the checks run in full, and
// a stamp is written only after they found nothing wrong.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::content {

/// The key of what the checks of `contentDir` depend on: `build` (the program's identity),
/// the scene table, every scene file it lists and the models file, each with its name and
/// length. Nothing when `build` is empty or a file cannot be read as a plain file (the checks
/// then run and say what is wrong).
std::optional<std::string> contentKey(const std::filesystem::path& contentDir,
                                      std::string_view build);

/// True only when `stampFile` is a plain file (not a link) holding exactly the stamp of `key`;
/// no file, another key, a damaged or outsized file, a pipe or a folder are all "not checked".
bool stampHolds(const std::filesystem::path& stampFile, std::string_view key);

/// Records `key` as checked: a new file is written beside the stamp and moved over it, never
/// through a link, a pipe or a folder standing at that name (then nothing is written). False
/// when it could not be (the next start simply checks again).
bool writeStamp(const std::filesystem::path& stampFile, std::string_view key);

/// Where a game keeping its preferences in `prefsFile` keeps the stamp: beside them.
std::filesystem::path stampFileBeside(const std::filesystem::path& prefsFile);

} // namespace engine::content
