/*
 * Cross-checks scene documents against the models file: the mesh and material names a MeshRenderer
 * gives must exist in the ModelLibrary. checkContentModels loads the library and passes the
 * accepted scenes to checkSceneModels, which walks the object tree through SceneModels. Unknown
 * names are appended to one shared error list and the walk goes on, so a single run reports them
 * all.
 */
#include "engine/render/model_check.h"

#include "engine/content/scene_list.h"

namespace engine {

namespace {

using content::JsonNode;
using content::JsonPath;
using Kind = content::JsonNode::Kind;

// Borrows the file name, library and error list by reference, so it must not outlive the call that
// builds it.
struct SceneModels {
    const std::string& file;
    const ModelLibrary& library;
    std::vector<std::string>& errors;

    void renderer(const JsonNode& entry, const JsonPath& at) {
        if (entry.kind != Kind::Object) return; // the scene checks report the wrong kind
        if (const JsonNode* mesh = entry.member("mesh");
            mesh && mesh->kind == Kind::String && !library.find(mesh->text))
            errors.push_back(file + ": " + at.child("mesh").pointer() + ": no model \"" +
                             content::printable(mesh->text) + "\" in models.json");
        const JsonNode* materials = entry.member("materials");
        if (!materials || materials->kind != Kind::Array) return;
        const JsonPath materialsAt = at.child("materials");
        for (std::size_t i = 0; i < materials->items.size(); ++i) {
            const JsonNode& m = materials->items[i];
            // An empty name is passed over but still takes its index: in ["", "bark"], an unknown
            // "bark" is reported at materials/1.
            if (m.kind == Kind::String && !m.text.empty() && !library.material(m.text))
                errors.push_back(file + ": " + materialsAt.child(i).pointer() + ": no material \"" +
                                 content::printable(m.text) + "\" in models.json");
        }
    }

    // The path is a chain on the stack, spelt out only for a message: memory stays linear in
    // the depth however deep the children go.
    void objects(const JsonNode& list, const JsonPath& at) {
        if (list.kind != Kind::Array) return;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const JsonNode& o = list.items[i];
            if (o.kind != Kind::Object) continue;
            const JsonPath op = at.child(i);
            const JsonNode* components = o.member("components");
            // MeshRenderer may be a single object or an array of them; only the array form adds an
            // index to the reported path.
            if (const JsonNode* r = components && components->kind == Kind::Object
                                        ? components->member("MeshRenderer")
                                        : nullptr) {
                const JsonPath cp = op.child("components");
                const JsonPath rp = cp.child("MeshRenderer");
                if (r->kind == Kind::Array)
                    for (std::size_t k = 0; k < r->items.size(); ++k)
                        renderer(r->items[k], rp.child(k));
                else
                    renderer(*r, rp);
            }
            if (const JsonNode* children = o.member("children"))
                objects(*children, op.child("children"));
        }
    }
};

} // namespace

std::filesystem::path modelsFilePath(const std::filesystem::path& contentDir) {
    return contentDir / "models.json";
}

void checkSceneModels(const content::JsonNode& scene, const std::string& fileName,
                      const ModelLibrary& library, std::vector<std::string>& errors) {
    if (scene.kind != Kind::Object) return;
    SceneModels check{fileName, library, errors};
    const JsonPath root;
    if (const JsonNode* objects = scene.member("objects"))
        check.objects(*objects, root.child("objects"));
}

bool checkContentModels(const std::filesystem::path& contentDir,
                        const content::CheckedContent& checked, std::vector<std::string>& errors,
                        ModelLibrary* out) {
    // The list may already hold problems from earlier checks, so success is judged by growth, not
    // by emptiness.
    const std::size_t before = errors.size();
    // A content folder without models shows nothing, which is fine until a scene names one.
    // (A link to nowhere counts as a file, so the reader names it.)
    ModelLibrary library;
    // With an error_code the status call does not throw on a file system error. Only not_found
    // skips the load; a file whose status can't be read still goes to the loader.
    std::error_code ec;
    if (std::filesystem::symlink_status(modelsFilePath(contentDir), ec).type() !=
        std::filesystem::file_type::not_found)
        library = ModelLibrary::load(modelsFilePath(contentDir), errors);
    // Stops before the scenes, since names checked against a library that failed to load would add
    // misleading errors. `out` stays untouched here.
    if (errors.size() != before) return false;
    for (const content::CheckedContent::Scene& scene : checked.scenes)
        checkSceneModels(scene.doc.root, scene.name + ".json", library, errors);
    // Must follow the loop, which still reads the library. It is handed over even when scenes
    // named unknown models, so a false return can come with a filled `out`.
    if (out) *out = std::move(library);
    return errors.size() == before;
}

} // namespace engine
