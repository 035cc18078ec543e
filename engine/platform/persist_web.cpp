#include "engine/platform/persist.h"

#include <cstdint>
#include <cstdlib>
#include <emscripten.h>

namespace engine {

bool syncSavesFolder(const std::filesystem::path&) {
    return true;
}

// The page (app/web/page.js) mounts the saves folder on IndexedDB and copies it back on
// Module.persistSaves(); a failure, there or when the folder was loaded, waits in
// Module.savesProblem until the game takes it.
void persistSaves() {
    EM_ASM({
        if (Module.persistSaves) Module.persistSaves();
    });
}

std::string takePersistProblem() {
    // Pointers are 32 bits wide in WebAssembly, as EM_ASM_INT returns them.
    char* text = reinterpret_cast<char*>(static_cast<std::intptr_t>(EM_ASM_INT({
        const problem = Module.savesProblem;
        if (!problem) return 0;
        Module.savesProblem = "";
        const size = lengthBytesUTF8(problem) + 1;
        const buffer = _malloc(size);
        stringToUTF8(problem, buffer, size);
        return buffer;
    })));
    if (!text) return {};
    std::string problem(text);
    std::free(text);
    return problem;
}

} // namespace engine
