#pragma once
// Scene files: a scene's objects, components, field values, references and button bindings as
// JSON (the format is described in content/README.md).
//
// Loading has two passes. The first reads the whole file, checks it against the type registry
// and resolves every reference by path, so the order of objects in the file does not matter.
// Only a file without a single error reaches the second pass, which creates the objects and
// components and sets their fields through the type descriptors. A broken file therefore
// leaves the scene as it was.
//
// Every message reads "FILE: /json/pointer: problem", for example
//   GamePlay.json: /objects/3/children/0/components/BarrelHit/barrelBoom: no object at path
//   "Level1/BarrelBoom"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
class TypeRegistry;
} // namespace engine

namespace engine::content {

struct JsonDoc;

/// Checks a scene file without building anything (the validator's path). When it passes and
/// `accepted` is given, the parsed document goes there, for the checks that come after the
/// loader's: they look at what the loader accepted and never read the file again.
bool checkSceneFile(const std::filesystem::path& file, const TypeRegistry& types,
                    std::vector<std::string>& errors, JsonDoc* accepted = nullptr);
/// The same for text already in memory; `fileName` only labels the messages.
bool checkSceneText(std::string_view text, std::string_view fileName, const TypeRegistry& types,
                    std::vector<std::string>& errors);

/// Builds the file's objects into `scene`, which should still be under construction (a scene
/// builder's scene), so no component wakes before its fields are set. Returns false with every
/// problem in `errors` and adds nothing when the file has any.
bool loadSceneFile(Scene& scene, const std::filesystem::path& file, const TypeRegistry& types,
                   std::vector<std::string>& errors);
bool loadSceneText(Scene& scene, std::string_view text, std::string_view fileName,
                   const TypeRegistry& types, std::vector<std::string>& errors);

/// One scene file as the game loads it, again and again (the gameplay scene at every level): the
/// first pass's result is kept with the text it was made from, and a load reads the file and
/// plans it afresh only when that text has changed, so an unchanged file is parsed once for the
/// whole run, while a file broken after start-up is still reported at its load and the running
/// scene stays.
class SceneSource {
public:
    SceneSource(std::filesystem::path file, const TypeRegistry& types);
    ~SceneSource();
    SceneSource(const SceneSource&) = delete;
    SceneSource& operator=(const SceneSource&) = delete;

    /// The first pass now, as checkSceneFile does; what passes is kept for the loads.
    bool check(std::vector<std::string>& errors, JsonDoc* accepted = nullptr);
    /// As loadSceneFile.
    bool load(Scene& scene, std::vector<std::string>& errors);

private:
    struct Planned;
    bool plan(std::vector<std::string>& errors, JsonDoc* accepted);

    std::filesystem::path file_;
    const TypeRegistry& types_;
    std::unique_ptr<Planned> planned_;
};

} // namespace engine::content
