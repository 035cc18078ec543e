// The game in a browser page, or under Node.js. The run is chosen by the page address's query
// (under Node.js by the one argument) instead of a command line: "?bot=1&levels=1-7&seed=3".
//
// In a page the browser owns the loop: it calls back once per picture, and each call plays one
// frame of the run (the driver's inputs, then the frame), so nothing ever blocks the page and
// no stack is unwound or rewound between frames. Under Node.js (headless) the frames simply run
// one after another, as on the desktop.
#include "app/play.h"
#include "app/play_runner.h"
#include "app/web/query.h"
#include "engine/platform/persist.h"
#include "engine/prefs/prefs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <emscripten.h>
#include <iostream>
#include <memory>
#include <string>

namespace {

bool inBrowser() {
    return EM_ASM_INT({ return typeof window != "undefined" && typeof document != "undefined"; });
}

std::string pageQuery() {
    char* text = reinterpret_cast<char*>(static_cast<std::intptr_t>(EM_ASM_INT({
        const query = location.search || "";
        const size = lengthBytesUTF8(query) + 1;
        const buffer = _malloc(size);
        stringToUTF8(query, buffer, size);
        return buffer;
    })));
    std::string query(text);
    std::free(text);
    return query;
}

// What the page plays by default: a player in the canvas, the game's files where the page
// preloaded them, the saves in the folder the page keeps in IndexedDB.
pondrage::PlayOptions pageDefaults() {
    pondrage::PlayOptions o;
    o.session.contentDir = "/content";
    o.session.prefsFile = "/saves/prefs.json";
    o.session.analyticsFile = "/saves/analytics.jsonl";
    // The saves folder is copied to the browser's storage whole after each save; the events
    // must not make that copy grow without end.
    o.session.analyticsFileLimit = 64 * 1024;
    o.session.headless = false;
    o.session.window = true;
    o.session.windowConfig.vsync = true;
    return o;
}

struct Page {
    std::unique_ptr<pondrage::PlayRunner> runner;
    bool started = false;
};

void tellPage(const std::string& line) {
    EM_ASM(
        {
            if (Module.onRunEnded) Module.onRunEnded(UTF8ToString($0));
        },
        line.c_str());
}

void frame(void* data) {
    Page& page = *static_cast<Page*>(data);
    if (!page.runner) return;
    if (!page.started) {
        page.started = true;
        EM_ASM({
            if (Module.pageStarted) Module.pageStarted();
        });
    }
    // A save the browser did not keep (or saves it could not load) reaches the player's note.
    if (const std::string problem = engine::takePersistProblem(); !problem.empty())
        page.runner->session().engine().service<engine::Prefs>()->saveLost(problem);
    if (page.runner->frame()) return;
    const int status = page.runner->finish();
    page.runner.reset();
    emscripten_cancel_main_loop();
    std::cout.flush();
    tellPage("the run ended with status " + std::to_string(status));
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const bool browser = inBrowser();
    const std::string query = browser ? pageQuery() : (argc > 1 ? argv[1] : "");
    std::string error;
    const std::optional<pondrage::PlayOptions> options = pondrage::optionsFromQuery(
        query, browser ? pageDefaults() : pondrage::PlayOptions{}, error);
    if (!options) {
        std::cerr << "play: " << error << '\n';
        if (browser) tellPage(error);
        return 2;
    }
    if (!browser || !options->session.window) {
        // Under Node.js each write reaches the file through a system call of Node's own, so the
        // trace goes out in large blocks rather than a call a line (the run's end flushes it).
        // The block must be ours: the browser build's C library keeps its own 1 KB buffer when
        // given none, whatever size is asked for, and a run then made a call a kilobyte.
        static char traceBlock[1 << 16];
        if (!browser) std::setvbuf(stdout, traceBlock, _IOFBF, sizeof traceBlock);
        return pondrage::runPlay(*options, std::cout, std::cerr);
    }

    static Page page;
    int status = 0;
    page.runner = pondrage::PlayRunner::start(*options, std::cout, std::cerr, status);
    if (!page.runner) {
        tellPage("the game could not start (status " + std::to_string(status) + ")");
        return status;
    }
    // 0 frames a second: the browser's own picture rate (requestAnimationFrame); the stack is
    // not unwound, main simply returns and the page lives on.
    emscripten_set_main_loop_arg(frame, &page, 0, 0);
    return 0;
}
