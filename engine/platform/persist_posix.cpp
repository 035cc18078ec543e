#include "engine/platform/persist.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

bool syncSavesFolder(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// The save itself synced the file and its folder: nothing is left to copy.
void persistSaves() {}

std::string takePersistProblem() {
    return {};
}

} // namespace engine
