/*
 * Works out the game's data folder from the environment, with the user's passwd entry as the
 * fallback for a missing or relative HOME. It only builds a path and creates nothing.
 */
#include "engine/platform/data_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {
std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with a null `found`, so both are tested. The path
    // returned copies the text out of `buffer`.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return {};
}
} // namespace

std::filesystem::path userDataDirectory(const char* xdgDataHome,
                                        const std::filesystem::path& home) {
    if (xdgDataHome && *xdgDataHome) {
        std::filesystem::path dir(xdgDataHome);
        if (dir.is_absolute()) return dir / "pondrage";
    }
    if (home.empty() || !home.is_absolute()) return {};
    return home / ".local" / "share" / "pondrage";
}

std::filesystem::path userDataDirectory() {
    return userDataDirectory(std::getenv("XDG_DATA_HOME"), homeDirectory());
}

} // namespace engine
