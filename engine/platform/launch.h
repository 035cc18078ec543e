#pragma once
// How the device opens an address in the player's browser: the platform-dependent half of
// Platform::openUrl, which has already checked and traced the address.

#include <string>

namespace engine {

/// Opens `address`. On a desktop `opener` (searched on PATH) is started with the address as its
/// one argument, without a shell, and reaped off the main thread; in a browser the page opens
/// it in a new tab (during the tap that asked, so no pop-up blocker stops it). Empty when it
/// was handed on, else one line saying why not.
std::string launchUrl(const std::string& opener, const std::string& address);

} // namespace engine
