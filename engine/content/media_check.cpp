/*
 * Walks the tree of a scene document and compares the sound, font and choice names it gives with
 * what the engine offers. checkSceneMedia finds the "objects" array and hands its entries to a
 * Checker, which visits an object's components first and its children after them, carrying a JSON
 * pointer along so that a message can say where the name stands. Shapes it does not expect are
 * passed over silently, as the scene loader reports those. Messages are appended to the caller's
 * list and nothing is returned, so success shows as a list that has not grown.
 */
#include "engine/content/media_check.h"

#include "engine/audio/synth.h"
#include "engine/content/scene_list.h"
#include "engine/ui/font.h"

namespace engine {

namespace {

using content::JsonNode;
using content::JsonPath;
using Kind = content::JsonNode::Kind;

// {"left", "center", "right"} gives "left, center, right".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Made for one document, whose name starts its messages. The error list is borrowed, so it must
// outlive the Checker.
struct Checker {
    std::string file;
    std::vector<std::string>& errors;

    void problem(const JsonPath& at, const std::string& what) {
        errors.push_back(file + ": " + at.pointer() + ": " + what);
    }

    /// A string field, or null when absent or of another kind (the loader reports wrong kinds).
    static const std::string* text(const JsonNode& fields, const char* field) {
        // The result points into the document, so it holds only while the tree is left unchanged.
        const JsonNode* j = fields.member(field);
        return j && j->kind == Kind::String ? &j->text : nullptr;
    }

    /// A string field that must be one of `allowed`; absent or empty fields are fine.
    void oneOf(const JsonNode& fields, const char* field, const JsonPath& at,
               const std::vector<std::string>& allowed, const char* what) {
        const std::string* v = text(fields, field);
        if (!v) return;
        for (const auto& a : allowed)
            if (*v == a) return;
        problem(at.child(field), std::string("no ") + what + " \"" + content::printable(*v) +
                                     "\" (there are " + joined(allowed) + ")");
    }

    // `type` is the key as the file wrote it and is compared exactly, so a component type not
    // named here passes without a check.
    void component(std::string_view type, const JsonNode& fields, const JsonPath& at) {
        if (fields.kind != Kind::Object) return;
        if (type == "AudioSource") {
            const std::string* clip = text(fields, "clip");
            if (clip && !clip->empty() && !isSoundName(*clip))
                problem(at.child("clip"), "no sound \"" + content::printable(*clip) +
                                              "\" (there are " + joined(soundNames()) + ")");
            oneOf(fields, "group", at, {"effects", "music"}, "sound group");
        } else if (type == "Label") {
            const std::string* font = text(fields, "font");
            if (font && !findFont(*font))
                problem(at.child("font"), "no font \"" + content::printable(*font) + "\" in " +
                                              fontFolders().front().string());
            oneOf(fields, "alignment", at, {"left", "center", "right"}, "alignment");
        } else if (type == "Image") {
            oneOf(fields, "fillMethod", at, {"", "radial", "horizontal"}, "fill method");
        } else if (type == "ParticleSystem") {
            oneOf(fields, "look", at, {"", "drops", "alpha", "additive"}, "particle look");
        }
    }

    void object(const JsonNode& o, const JsonPath& at) {
        if (o.kind != Kind::Object) return;
        if (const JsonNode* c = o.member("components"); c && c->kind == Kind::Object) {
            const JsonPath cp = at.child("components");
            for (std::size_t k = 0; k < c->keys.size(); ++k) {
                const JsonPath here = cp.child(c->keys[k]);
                const JsonNode& entry = c->items[k];
                // A type's key holds one entry or an array of them. The array form adds the index
                // to the pointer, as in /objects/0/components/Label/1.
                if (entry.kind == Kind::Array)
                    for (std::size_t i = 0; i < entry.items.size(); ++i)
                        component(c->keys[k], entry.items[i], here.child(i));
                else
                    component(c->keys[k], entry, here);
            }
        }
        if (const JsonNode* ch = o.member("children"); ch && ch->kind == Kind::Array) {
            const JsonPath chp = at.child("children");
            for (std::size_t i = 0; i < ch->items.size(); ++i)
                object(ch->items[i], chp.child(i));
        }
    }
};

} // namespace

void checkSceneMedia(const content::JsonNode& scene, const std::string& fileName,
                     std::vector<std::string>& errors) {
    // A root that is no object, or one without an "objects" array, ends the check without a
    // message.
    const JsonNode* objects = scene.kind == Kind::Object ? scene.member("objects") : nullptr;
    if (!objects || objects->kind != Kind::Array) return;
    Checker c{fileName, errors};
    const JsonPath root;
    const JsonPath at = root.child("objects");
    for (std::size_t i = 0; i < objects->items.size(); ++i)
        c.object(objects->items[i], at.child(i));
}

void checkContentMedia(const content::CheckedContent& checked, std::vector<std::string>& errors) {
    // The scene's name comes without its extension; adding it makes these messages begin with a
    // file name, as the loader's do.
    for (const content::CheckedContent::Scene& scene : checked.scenes)
        checkSceneMedia(scene.doc.root, scene.name + ".json", errors);
}

} // namespace engine
