#pragma once
// Keeping saves beyond the run. On a desktop a file the game has written and synced is kept;
// in a browser the saves folder is a copy in memory of what the browser's storage (IndexedDB)
// holds, loaded before the game starts, and each save must be copied back, which the browser
// does later and may refuse (storage full, private browsing).

#include <string>

namespace engine {

/// After a save: brings the device's lasting copy of the saves up to date (nothing to do on a
/// desktop; in a browser the copy starts and ends in the background).
void persistSaves();
/// Why the saves could not be read from or kept in the device's storage since the last call;
/// empty when nothing went wrong. Each problem is told once.
std::string takePersistProblem();

} // namespace engine
