/*
 * Checks scene files against what the game's code relies on, and appends each finding to the
 * caller's list instead of stopping at the first. checkGameContent first compares the scene table
 * with the scenes loaded by name, then sends a Walker through the object tree of each scene. The
 * Walker reports short arrays as it meets them and counts components by type. Those counts are
 * complete only after the whole scene is walked, so the checks on required components come last.
 */
#include "game/frontend/content_checks.h"

#include "engine/content/scene_list.h"

#include <map>
#include <set>

namespace game {

namespace {

using engine::content::JsonNode;
using engine::content::JsonPath;
using Kind = engine::content::JsonNode::Kind;

/// The scenes the game loads by name, and the component each one's screen needs.
const std::map<std::string, std::string>& screenComponents() {
    // Built on the first call and shared afterwards. Keys are scene names and values are component
    // types; GamePlay is the one scene whose component is named differently.
    static const std::map<std::string, std::string> table = {
        {"MainMenu", "MainMenu"},
        {"ModeSelection", "ModeSelection"},
        {"LevelSelection", "LevelSelection"},
        {"CharacterSelection", "CharacterSelection"},
        {"VehicleSelection", "VehicleSelection"},
        {"GamePlay", "GamePlayManager"},
    };
    return table;
}

// Made afresh for each scene, so counts never mix between files, while errors refers to the
// caller's list and must outlive the walker.
struct Walker {
    std::string file;
    std::vector<std::string>& errors;
    std::map<std::string, int, std::less<>> counts; ///< component type -> how many in the scene

    // A SirenScript with three elements on the first object gives
    // "/objects/0/components/SirenScript/siren: four siren elements (has 3, needs 4)" after the
    // file name.
    void problem(const JsonPath& at, const std::string& what) {
        errors.push_back(file + ": " + at.pointer() + ": " + what);
    }

    /// The length of an array field, or -1 when the field is not given as an array.
    static long length(const JsonNode& fields, const char* name) {
        const JsonNode* j = fields.member(name);
        return j && j->kind == Kind::Array ? static_cast<long>(j->items.size()) : -1;
    }

    void checkFields(std::string_view type, const JsonNode& fields, const JsonPath& at) {
        if (fields.kind != Kind::Object) return;
        // A field that is not given as an array has length -1 and passes. An empty array has
        // length 0 and is reported whenever at least one element is needed.
        auto atLeast = [&](const char* field, long need, const std::string& why) {
            const long n = length(fields, field);
            if (n >= 0 && n < need)
                problem(at.child(field), why + " (has " + std::to_string(n) + ", needs " +
                                             std::to_string(need) + ")");
        };
        if (type == "Marketing") {
            // With no icons array this is -1, a need that no button count can miss. With three
            // icons and two buttons, the buttons are reported. The lights below work the same way.
            const long icons = length(fields, "icons");
            atLeast("buttons", icons, "one button for every icon");
            atLeast("links", 3, "a package identifier for each of the three promotion values");
        } else if (type == "SirenScript") {
            atLeast("siren", 4, "four siren elements");
        } else if (type == "DirectionArrowAnim") {
            atLeast("Arrows", 3, "three arrows");
        } else if (type == "BackLightsEffect") {
            atLeast("secondLights", length(fields, "firstLights"),
                    "as many second lights as first lights");
        } else if (type == "CharacterSelection") {
            atLeast("characters", 1, "at least one character");
        }
    }

    // The map's transparent comparison finds a string_view without building a string; one is made
    // only when a type is first seen. Asking about an absent type adds it with 0, and the returned
    // reference lets walk() increment in place.
    int& count(std::string_view type) {
        auto it = counts.find(type);
        if (it == counts.end()) it = counts.emplace(std::string(type), 0).first;
        return it->second;
    }

    // The path is a chain on the stack, spelt out only for a message.
    void walk(const JsonNode& object, const JsonPath& at) {
        if (object.kind != Kind::Object) return;
        if (const JsonNode* comps = object.member("components");
            comps && comps->kind == Kind::Object) {
            // Held in a named local because the paths made below chain back to it.
            const JsonPath cp = at.child("components");
            for (std::size_t k = 0; k < comps->keys.size(); ++k) {
                const std::string& type = comps->keys[k];
                // Keys starting with "//" are notes in the content, neither counted nor checked.
                if (type.rfind("//", 0) == 0) continue;
                const JsonNode& entry = comps->items[k];
                const JsonPath cat = cp.child(type);
                // One object may carry several components of a type, given as an array. Each entry
                // counts separately and has its index in the path.
                if (entry.kind == Kind::Array) {
                    for (std::size_t i = 0; i < entry.items.size(); ++i) {
                        ++count(type);
                        checkFields(type, entry.items[i], cat.child(i));
                    }
                } else {
                    ++count(type);
                    checkFields(type, entry, cat);
                }
            }
        }
        // Children add to the same counts, so a required component is found at any depth.
        if (const JsonNode* kids = object.member("children"); kids && kids->kind == Kind::Array) {
            const JsonPath kp = at.child("children");
            for (std::size_t i = 0; i < kids->items.size(); ++i)
                walk(kids->items[i], kp.child(i));
        }
    }
};

} // namespace

void checkGameContent(const engine::content::CheckedContent& checked,
                      std::vector<std::string>& errors) {
    const std::vector<std::string>& names = checked.table;
    const std::set<std::string, std::less<>> listed(names.begin(), names.end());
    // A table with the gameplay scene is the whole game's: it must hold every scene the game
    // loads, and open on the loading screen. (Smaller tables are test content for the loader.)
    const bool wholeGame = checked.tableAccepted && listed.contains("GamePlay");
    for (const auto& [scene, component] : screenComponents())
        if (wholeGame && !listed.contains(scene))
            errors.push_back("scenes.json: /scenes: the game loads \"" + scene +
                             "\", but the table does not list it");

    for (const engine::content::CheckedContent::Scene& scene : checked.scenes) {
        const std::string file = scene.name + ".json";
        const JsonNode& root = scene.doc.root;
        const JsonNode* objects = root.kind == Kind::Object ? root.member("objects") : nullptr;
        // Without an objects array there is nothing to walk, so the component checks below are
        // skipped too.
        if (!objects || objects->kind != Kind::Array) continue;
        Walker w{file, errors, {}};
        const JsonPath top;
        const JsonPath at = top.child("objects");
        for (std::size_t o = 0; o < objects->items.size(); ++o)
            w.walk(objects->items[o], at.child(o));
        // The first scene is the loading screen: the ad manager finds its one Loading by type.
        if (wholeGame && scene.name == names.front() && w.count("Loading") != 1)
            errors.push_back(file + ": /objects: the first scene needs exactly one Loading (has " +
                             std::to_string(w.count("Loading")) + ")");
        // This applies to small tables as well, and any count above zero will do, unlike the
        // exactly one Loading above.
        if (auto it = screenComponents().find(scene.name); it != screenComponents().end())
            if (w.count(it->second) == 0)
                errors.push_back(file + ": /objects: the " + scene.name + " screen needs a " +
                                 it->second + " component, and there is none");
    }
}

} // namespace game
