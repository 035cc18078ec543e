#pragma once
// The table of scenes: content/scenes.json names every scene in build order (the first is the
// scene the app opens), each built from content/scenes/NAME.json.

#include "engine/json/json_doc.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class Engine;
class TypeRegistry;
} // namespace engine

namespace engine::content {

/// Reads CONTENT_DIR/scenes.json into `names`. Names must be plain file names (no path
/// separators, no leading '.') and appear once. Returns false with messages on any problem;
/// `names` then holds the entries that were fine.
bool readSceneList(const std::filesystem::path& contentDir, std::vector<std::string>& names,
                   std::vector<std::string>& errors);

/// CONTENT_DIR/scenes/NAME.json
std::filesystem::path sceneFilePath(const std::filesystem::path& contentDir,
                                    const std::string& name);

/// What the loader accepted of a content folder, for the checks that come after its own (models,
/// media, the game's): they run on these documents only, so a file the loader refused (a pipe,
/// a device, a file nested past the cap) is never opened again, and each file is parsed once.
struct CheckedContent {
    struct Scene {
        std::string name;
        JsonDoc doc;
    };
    /// scenes.json was read without a problem.
    bool tableAccepted = false;
    /// The names scenes.json lists (the entries that were fine), in build order.
    std::vector<std::string> table;
    /// Each scene whose file passed the loader's checks, in table order.
    std::vector<Scene> scenes;
};

/// Checks the table and every scene it names, and all their references (the validator).
/// `sceneCount` is the number of scenes the table names. With `checked`, what passed goes there.
bool checkContent(const std::filesystem::path& contentDir, const TypeRegistry& types,
                  std::size_t& sceneCount, std::vector<std::string>& errors,
                  CheckedContent* checked = nullptr);

/// Registers a scene builder per entry of scenes.json in `engine.scenes()`, in build order, and
/// checks each scene now against `engine.types()` (fill that first). A builder reads its file
/// again at every load, so a file broken after start-up is reported then and the running scene
/// stays; a file unchanged since it was checked is not parsed again (see SceneSource). Returns
/// false with every problem when anything is wrong. With `checkNow` false (content this build
/// has checked before, see check_stamp.h) the scenes are not read now: each is parsed and
/// checked at its first load.
bool registerScenes(Engine& engine, const std::filesystem::path& contentDir,
                    std::vector<std::string>& errors, CheckedContent* checked = nullptr,
                    bool checkNow = true);

} // namespace engine::content
