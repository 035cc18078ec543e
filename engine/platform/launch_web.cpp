#include "engine/platform/launch.h"

#include <emscripten.h>

namespace engine {

std::string launchUrl(const std::string&, const std::string& address) {
    // The frame that handles a tap runs within the moment the browser still counts as the
    // player's gesture (its transient activation), so the new tab is let through. The tab gets
    // no handle back to the game's page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, address.c_str());
    return {};
}

} // namespace engine
