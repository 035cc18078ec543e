#include "engine/platform/persist.h"

namespace engine {

// The save itself synced the file and its folder: nothing is left to copy.
void persistSaves() {}

std::string takePersistProblem() {
    return {};
}

} // namespace engine
