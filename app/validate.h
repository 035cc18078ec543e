#pragma once
// `pondrage validate [CONTENT_DIR]`: checks the scene table, every scene file and every
// reference in them against the game's component types.

#include <iosfwd>
#include <string>

namespace pondrage {

/// Prints each problem on its own line, then "validate: N scenes, M errors". Returns 0 when
/// there is none, 1 otherwise.
int runValidate(const std::string& contentDir, std::ostream& out);

} // namespace pondrage
