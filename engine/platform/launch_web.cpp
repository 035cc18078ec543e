#include "engine/platform/launch.h"

#include <emscripten.h>

namespace engine {

std::string launchUrl(const std::string&, const std::string& address) {
    // The frame that handles a tap runs within the moment the browser still counts as the
    // player's gesture (its transient activation), so the new tab is let through. The tab gets
    // no handle back to the game's page.
    // Under Node.js (the headless runs and the unit suites) there is no browser to open it in.
    const bool opened = EM_ASM_INT(
        {
            if (typeof window == "undefined" || !window.open) return 0;
            window.open(UTF8ToString($0), "_blank", "noopener");
            return 1;
        },
        address.c_str());
    if (!opened) return "there is no browser window to open it in";
    return {};
}

} // namespace engine
