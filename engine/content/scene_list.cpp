/*
 * Turns scenes.json into a list of usable scene names, then either checks each named scene file or
 * registers a loader for it with the engine. Both entry points start with readSceneList and carry
 * on with the names that survived it, so one bad entry does not hide problems in the other scenes.
 * Messages gather in the caller's vector, and success means that the vector did not grow during
 * the call. A CheckedContent, when given, receives the table and the documents that passed.
 */
#include "engine/content/scene_list.h"

#include "engine/content/scene_file.h"
#include "engine/core/engine.h"
#include "engine/json/json_doc.h"

#include <memory>
#include <set>

namespace engine::content {

namespace {

constexpr const char* kListFile = "scenes.json";

/// A scene name becomes a file name: keep it to one plain path step.
std::string nameProblem(const std::string& name) {
    // Tested first because front() on an empty string is undefined.
    if (name.empty()) return "a scene name may not be empty";
    // This also rules out "." and "..", which would name a folder instead of a file.
    if (name.front() == '.') return "a scene name may not start with '.'";
    // Read as unsigned so that bytes of 0x80 and up, as in UTF-8 letters, are not negative and
    // caught by the control character test.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "a scene name may not contain '/' or '\\'";
        if (c < 0x20 || c == 0x7f) return "a scene name may not contain control characters";
    }
    // An empty result means the name is acceptable.
    return {};
}

} // namespace

std::filesystem::path sceneFilePath(const std::filesystem::path& contentDir,
                                    const std::string& name) {
    // The extension is appended, not replaced, so a name with a dot keeps all of it: "level.1"
    // becomes level.1.json.
    return contentDir / "scenes" / (name + ".json");
}

bool readSceneList(const std::filesystem::path& contentDir, std::vector<std::string>& names,
                   std::vector<std::string>& errors) {
    // The vector may already hold messages from earlier steps, so only growth past this count is a
    // failure of this call.
    const std::size_t before = errors.size();
    const std::string label = kListFile;
    std::string problem;
    const std::optional<std::string> text = readContentFile(contentDir / kListFile, problem);
    if (!text) {
        errors.push_back(label + ": " + problem + " (in " + contentDir.string() + ")");
        return false;
    }
    JsonDoc doc;
    if (!parseJson(*text, doc, problem)) {
        errors.push_back(label + ": " + problem);
        return false;
    }
    const JsonNode& root = doc.root;
    // A root that is not an object and an object without the key both end as null, and share one
    // message below.
    const JsonNode* list = root.kind == JsonNode::Kind::Object ? root.member("scenes") : nullptr;
    if (!list) {
        errors.push_back(label + ": /: expected an object with a \"scenes\" list");
        return false;
    }
    // Unknown keys do not stop the reading, so the entries are still checked, but the call will
    // return false. A key that starts with "//", such as "//note", passes as a comment.
    for (std::size_t i = 0; i < root.keys.size(); ++i)
        if (root.keys[i] != "scenes" && root.keys[i].rfind("//", 0) != 0)
            errors.push_back(label + ": /" + root.keys[i] + ": unknown key \"" + root.keys[i] +
                             "\"; the table has \"scenes\"");
    if (list->kind != JsonNode::Kind::Array) {
        errors.push_back(label + ": /scenes: expected an array of scene names, got " +
                         std::string(jsonKindName(*list)));
        return false;
    }
    // The game opens the table's first scene: without one there is no game to start.
    if (list->items.empty())
        errors.push_back(label + ": /scenes: the table names no scene; the first one listed is "
                                 "the scene the game opens");
    // Holds only names that were accepted, so a malformed name listed twice gets its own message
    // each time, not the duplicate one.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const JsonNode& e = list->items[i];
        const std::string where = label + ": /scenes/" + std::to_string(i) + ": ";
        if (e.kind != JsonNode::Kind::String) {
            errors.push_back(where + "expected a scene name, got " + std::string(jsonKindName(e)));
            continue;
        }
        if (const std::string p = nameProblem(e.text); !p.empty()) {
            errors.push_back(where + p);
            continue;
        }
        // The first mention keeps its place in the order: "a", "b", "a" leaves a and b in `names`
        // and reports /scenes/2.
        if (!seen.insert(e.text).second) {
            errors.push_back(where + "scene \"" + e.text + "\" is listed twice");
            continue;
        }
        names.push_back(e.text);
    }
    // False can come with a filled `names`, so callers must look at both.
    return errors.size() == before;
}

namespace {

/// `sources`, when given, holds the game's source of each listed scene, which checks its file and
/// keeps what it planned for the scene's first load.
bool checkListed(const std::filesystem::path& contentDir, const std::vector<std::string>& names,
                 const TypeRegistry& types, std::vector<std::string>& errors,
                 CheckedContent* checked,
                 const std::vector<std::shared_ptr<SceneSource>>* sources = nullptr) {
    // Counted afresh, so errors from reading the table do not make this step fail as well.
    const std::size_t before = errors.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::filesystem::path file = sceneFilePath(contentDir, names[i]);
        // With an error code exists() reports trouble by returning false instead of throwing, so a
        // path that cannot be examined is reported as having no file.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            errors.push_back(std::string(kListFile) + ": /scenes/" + std::to_string(i) +
                             ": scene \"" + printable(names[i]) + "\" has no file scenes/" +
                             printable(names[i]) + ".json");
            continue;
        }
        // `sources` runs parallel to `names`: the same index must mean the same scene.
        SceneSource* source = sources ? (*sources)[i].get() : nullptr;
        if (!checked) {
            if (source)
                source->check(errors);
            else
                checkSceneFile(file, types, errors);
            continue;
        }
        // The document is parsed straight into this local entry, which is moved into the result
        // only on success; a refused scene leaves nothing behind.
        CheckedContent::Scene scene{names[i], {}};
        const bool ok = source ? source->check(errors, &scene.doc)
                               : checkSceneFile(file, types, errors, &scene.doc);
        if (ok) checked->scenes.push_back(std::move(scene));
    }
    return errors.size() == before;
}

void keepTable(CheckedContent* checked, bool accepted, const std::vector<std::string>& names) {
    if (!checked) return;
    checked->tableAccepted = accepted;
    checked->table = names;
}

} // namespace

bool checkContent(const std::filesystem::path& contentDir, const TypeRegistry& types,
                  std::size_t& sceneCount, std::vector<std::string>& errors,
                  CheckedContent* checked) {
    std::vector<std::string> names;
    const bool listOk = readSceneList(contentDir, names, errors);
    // Counts the accepted names, whether or not their files pass below: a table of "a", "a", "b"
    // gives 2.
    sceneCount = names.size();
    keepTable(checked, listOk, names);
    // Kept in its own variable so that a bad table does not short-circuit the scene checks; one
    // run reports both.
    const bool scenesOk = checkListed(contentDir, names, types, errors, checked);
    return listOk && scenesOk;
}

bool registerScenes(Engine& engine, const std::filesystem::path& contentDir,
                    std::vector<std::string>& errors, CheckedContent* checked, bool checkNow) {
    std::vector<std::string> names;
    const bool listOk = readSceneList(contentDir, names, errors);
    keepTable(checked, listOk, names);
    const TypeRegistry& types = engine.types();
    std::vector<std::shared_ptr<SceneSource>> sources;
    for (const std::string& name : names) {
        // Shared between the builder and `sources`, so the check below and the later load work on
        // the same object. The builder's copy of the pointer keeps it alive after this function
        // returns.
        auto source = std::make_shared<SceneSource>(sceneFilePath(contentDir, name), types);
        sources.push_back(source);
        engine.scenes().add(name, [source](Scene& scene, std::vector<std::string>& errs) {
            return source->load(scene, errs);
        });
    }
    // The result then speaks for the table alone, and no scenes are added to `checked`.
    if (!checkNow) return listOk;
    const bool scenesOk = checkListed(contentDir, names, types, errors, checked, &sources);
    return listOk && scenesOk;
}

} // namespace engine::content
