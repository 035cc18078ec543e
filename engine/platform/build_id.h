#pragma once
// Which build of the game is running, for what it remembers between runs about work that
// depends on its own code (the content checks a start has already passed).

#include <string>

namespace engine {

/// The linker's identity of the running program (a hash of its code, different for every
/// build that differs at all), as lower-case hex; empty where there is none (the browser, a
/// program linked without one), and then nothing may be taken as done by this build before.
std::string buildIdentity();

} // namespace engine
