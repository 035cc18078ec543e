// Feeds arbitrary bytes to the scene loader as a scene file, with the engine's and the game's
// component types registered. Each input is built through the engine's scene builder path and
// staged (never brought live), so the objects, components, fields and bindings it makes are
// created and torn down as a real load would, without running game behaviour.

#include "engine/content/scene_file.h"
#include "engine/core/engine.h"
#include "engine/register.h"
#include "game/register.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct Harness {
    Harness() {
        engine::registerEngineTypes(engine.types());
        game::registerTypes(engine.types());
        engine.scenes().add("Fuzz", [this](engine::Scene& scene, std::vector<std::string>& errors) {
            return engine::content::loadSceneText(scene, input, "Fuzz.json", engine.types(),
                                                  errors);
        });
    }
    engine::Engine engine;
    std::string_view input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    harness.input = std::string_view(reinterpret_cast<const char*>(data), size);
    // A staged load replaces the previous one, destroying its objects.
    harness.engine.loadSceneAsync("Fuzz");
    return 0;
}
