#include "engine/content/media_check.h"

#include "engine/audio/synth.h"
#include "engine/ui/font.h"

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

namespace engine {

namespace {

using Json = nlohmann::json;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

struct Checker {
    std::string file;
    std::vector<std::string>& errors;
    std::set<std::string> fontsSeen;

    void problem(const std::string& at, const std::string& what) {
        errors.push_back(file + ": " + at + ": " + what);
    }

    /// A string field that must be one of `allowed`; absent or empty fields are fine.
    void oneOf(const Json& fields, const char* field, const std::string& at,
               const std::vector<std::string>& allowed, const char* what) {
        auto it = fields.find(field);
        if (it == fields.end() || !it->is_string()) return; // the loader reports wrong kinds
        const std::string v = it->get<std::string>();
        for (const auto& a : allowed)
            if (v == a) return;
        problem(at + "/" + field,
                std::string("no ") + what + " \"" + v + "\" (there are " + joined(allowed) + ")");
    }

    void component(const std::string& type, const Json& fields, const std::string& at) {
        if (!fields.is_object()) return;
        if (type == "AudioSource") {
            auto it = fields.find("clip");
            if (it != fields.end() && it->is_string() && !it->get<std::string>().empty() &&
                !isSoundName(it->get<std::string>()))
                problem(at + "/clip", "no sound \"" + it->get<std::string>() + "\" (there are " +
                                          joined(soundNames()) + ")");
            oneOf(fields, "group", at, {"effects", "music"}, "sound group");
        } else if (type == "Label") {
            auto it = fields.find("font");
            if (it != fields.end() && it->is_string() && !findFont(it->get<std::string>()))
                problem(at + "/font", "no font \"" + it->get<std::string>() + "\" in " +
                                          fontFolders().front().string());
            oneOf(fields, "alignment", at, {"left", "center", "right"}, "alignment");
        } else if (type == "Image") {
            oneOf(fields, "fillMethod", at, {"", "radial", "horizontal"}, "fill method");
        }
    }

    void object(const Json& o, const std::string& at) {
        if (!o.is_object()) return;
        if (auto c = o.find("components"); c != o.end() && c->is_object())
            for (auto it = c->begin(); it != c->end(); ++it) {
                const std::string here = at + "/components/" + it.key();
                if (it->is_array())
                    for (std::size_t i = 0; i < it->size(); ++i)
                        component(it.key(), (*it)[i], here + "/" + std::to_string(i));
                else
                    component(it.key(), *it, here);
            }
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (std::size_t i = 0; i < ch->size(); ++i)
                object((*ch)[i], at + "/children/" + std::to_string(i));
    }
};

std::optional<Json> readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

} // namespace

void checkContentMedia(const std::filesystem::path& contentDir, std::vector<std::string>& errors) {
    const auto table = readJson(contentDir / "scenes.json");
    if (!table || !table->is_object() || !table->contains("scenes") ||
        !(*table)["scenes"].is_array())
        return;
    for (const Json& name : (*table)["scenes"]) {
        if (!name.is_string()) continue;
        const std::string scene = name.get<std::string>();
        if (scene.empty() || scene.find('/') != std::string::npos || scene.front() == '.') continue;
        const auto doc = readJson(contentDir / "scenes" / (scene + ".json"));
        if (!doc || !doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array())
            continue;
        Checker c{scene + ".json", errors, {}};
        const Json& objects = (*doc)["objects"];
        for (std::size_t i = 0; i < objects.size(); ++i)
            c.object(objects[i], "/objects/" + std::to_string(i));
    }
}

} // namespace engine
