#include "engine/render/model_check.h"

#include "engine/content/scene_list.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

namespace {

using json = nlohmann::json;

void checkRenderer(const json& entry, const std::string& ptr, const std::string& file,
                   const ModelLibrary& library, std::vector<std::string>& errors) {
    if (!entry.is_object()) return; // the scene checks report the wrong kind
    if (auto it = entry.find("mesh");
        it != entry.end() && it->is_string() && !library.find(it->get<std::string>()))
        errors.push_back(file + ": " + ptr + "/mesh: no model \"" + it->get<std::string>() +
                         "\" in models.json");
    if (auto it = entry.find("materials"); it != entry.end() && it->is_array())
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& m = (*it)[i];
            if (m.is_string() && !m.get<std::string>().empty() &&
                !library.material(m.get<std::string>()))
                errors.push_back(file + ": " + ptr + "/materials/" + std::to_string(i) +
                                 ": no material \"" + m.get<std::string>() + "\" in models.json");
        }
}

void checkObjects(const json& objects, const std::string& ptr, const std::string& file,
                  const ModelLibrary& library, std::vector<std::string>& errors) {
    if (!objects.is_array()) return;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        if (!o.is_object()) continue;
        const std::string op = ptr + "/" + std::to_string(i);
        if (auto c = o.find("components"); c != o.end() && c->is_object())
            if (auto r = c->find("MeshRenderer"); r != c->end()) {
                const std::string rp = op + "/components/MeshRenderer";
                if (r->is_array())
                    for (std::size_t k = 0; k < r->size(); ++k)
                        checkRenderer((*r)[k], rp + "/" + std::to_string(k), file, library, errors);
                else
                    checkRenderer(*r, rp, file, library, errors);
            }
        if (auto ch = o.find("children"); ch != o.end())
            checkObjects(*ch, op + "/children", file, library, errors);
    }
}

} // namespace

std::filesystem::path modelsFilePath(const std::filesystem::path& contentDir) {
    return contentDir / "models.json";
}

void checkSceneModels(std::string_view sceneText, const std::string& fileName,
                      const ModelLibrary& library, std::vector<std::string>& errors) {
    const json doc = json::parse(sceneText.begin(), sceneText.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;
    if (auto it = doc.find("objects"); it != doc.end())
        checkObjects(*it, "/objects", fileName, library, errors);
}

bool checkContentModels(const std::filesystem::path& contentDir, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    // A content folder without models shows nothing, which is fine until a scene names one.
    ModelLibrary library;
    if (std::filesystem::exists(modelsFilePath(contentDir)))
        library = ModelLibrary::load(modelsFilePath(contentDir), errors);
    if (errors.size() != before) return false;
    std::vector<std::string> names, listErrors;
    content::readSceneList(contentDir, names, listErrors); // the scene checks report these
    for (const std::string& name : names) {
        std::ifstream in(content::sceneFilePath(contentDir, name), std::ios::binary);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        checkSceneModels(text.str(), name + ".json", library, errors);
    }
    return errors.size() == before;
}

} // namespace engine
