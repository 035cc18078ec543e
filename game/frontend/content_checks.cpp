#include "game/frontend/content_checks.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace game {

namespace {

using Json = nlohmann::json;

/// The scenes the game loads by name, and the component each one's screen needs.
const std::map<std::string, std::string>& screenComponents() {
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

std::optional<Json> readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

std::string pointerPart(std::string key) {
    // JSON pointer escapes: "~" -> "~0", "/" -> "~1".
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

struct Walker {
    std::string file;
    std::vector<std::string>& errors;
    std::map<std::string, int> counts; ///< component type -> how many in the scene

    void problem(const std::string& pointer, const std::string& what) {
        errors.push_back(file + ": " + pointer + ": " + what);
    }

    /// The length of an array field, or -1 when the field is not given as an array.
    static long length(const Json& fields, const char* name) {
        auto it = fields.find(name);
        return it != fields.end() && it->is_array() ? static_cast<long>(it->size()) : -1;
    }

    void checkFields(const std::string& type, const Json& fields, const std::string& at) {
        if (!fields.is_object()) return;
        auto atLeast = [&](const char* field, long need, const std::string& why) {
            const long n = length(fields, field);
            if (n >= 0 && n < need)
                problem(at + "/" + field, why + " (has " + std::to_string(n) + ", needs " +
                                              std::to_string(need) + ")");
        };
        if (type == "Marketing") {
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

    void walk(const Json& object, const std::string& at) {
        if (!object.is_object()) return;
        if (auto comps = object.find("components"); comps != object.end() && comps->is_object()) {
            for (auto it = comps->begin(); it != comps->end(); ++it) {
                if (it.key().rfind("//", 0) == 0) continue;
                const std::string cat = at + "/components/" + pointerPart(it.key());
                if (it->is_array()) {
                    for (std::size_t i = 0; i < it->size(); ++i) {
                        ++counts[it.key()];
                        checkFields(it.key(), (*it)[i], cat + "/" + std::to_string(i));
                    }
                } else {
                    ++counts[it.key()];
                    checkFields(it.key(), *it, cat);
                }
            }
        }
        if (auto kids = object.find("children"); kids != object.end() && kids->is_array())
            for (std::size_t i = 0; i < kids->size(); ++i)
                walk((*kids)[i], at + "/children/" + std::to_string(i));
    }
};

} // namespace

void checkGameContent(const std::filesystem::path& contentDir, std::vector<std::string>& errors) {
    const auto table = readJson(contentDir / "scenes.json");
    if (!table || !table->contains("scenes") || !(*table)["scenes"].is_array()) return;
    std::vector<std::string> names;
    for (const Json& n : (*table)["scenes"])
        if (n.is_string()) names.push_back(n.get<std::string>());
    std::set<std::string> listed(names.begin(), names.end());
    // A table with the gameplay scene is the whole game's: it must hold every scene the game
    // loads, and open on the loading screen. (Smaller tables are test content for the loader.)
    const bool wholeGame = listed.contains("GamePlay");
    for (const auto& [scene, component] : screenComponents())
        if (wholeGame && !listed.contains(scene))
            errors.push_back("scenes.json: /scenes: the game loads \"" + scene +
                             "\", but the table does not list it");

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string file = names[i] + ".json";
        const auto doc = readJson(contentDir / "scenes" / file);
        if (!doc || !doc->contains("objects") || !(*doc)["objects"].is_array()) continue;
        Walker w{file, errors, {}};
        const Json& objects = (*doc)["objects"];
        for (std::size_t o = 0; o < objects.size(); ++o)
            w.walk(objects[o], "/objects/" + std::to_string(o));
        // The first scene is the loading screen: the ad manager finds its one Loading by type.
        if (wholeGame && i == 0 && w.counts["Loading"] != 1)
            errors.push_back(file + ": /objects: the first scene needs exactly one Loading (has " +
                             std::to_string(w.counts["Loading"]) + ")");
        if (auto it = screenComponents().find(names[i]); it != screenComponents().end())
            if (w.counts[it->second] == 0)
                errors.push_back(file + ": /objects: the " + names[i] + " screen needs a " +
                                 it->second + " component, and there is none");
    }
}

} // namespace game
