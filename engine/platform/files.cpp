/*
 * Renames a file so that an existing target makes the call fail, by whichever means the system
 * offers.
 */
#include "engine/platform/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors lead to the hard link; any other, such as EEXIST, is the final answer,
    // with errno left for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails rather than replace, then drop the name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
#else
    return renameNoReplaceByClaim(from, to);
#endif
}

bool renameNoReplaceByClaim(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Checked before the claim, so a missing source leaves no empty file at `to`.
    if (::access(from.c_str(), F_OK) != 0) return false;
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) return false;
    ::close(claim);
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
}

} // namespace engine
