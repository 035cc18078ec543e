#pragma once
// Keeping saves beyond the run. On a desktop a file the game has written and synced is kept;
// in a browser the saves folder is a copy in memory of what the browser's storage (IndexedDB)
// holds, loaded before the game starts, and each save must be copied back, which the browser
// does later and may refuse (storage full, private browsing).

#include <filesystem>
#include <string>

namespace engine {

/// After a save's rename: makes the folder's new entry survive a power loss where the device can
/// (a desktop syncs the folder); false with errno set when that failed. A browser's file systems
/// keep no folder to sync: a page's saves reach its storage through persistSaves, and under
/// Node.js the browser build's file layer has no sync to offer, so there it is done at once.
bool syncSavesFolder(const std::filesystem::path& dir);
/// After a save: brings the device's lasting copy of the saves up to date (nothing to do on a
/// desktop; in a browser the copy starts and ends in the background).
void persistSaves();
/// Why the saves could not be read from or kept in the device's storage since the last call;
/// empty when nothing went wrong. Each problem is told once.
std::string takePersistProblem();

} // namespace engine
