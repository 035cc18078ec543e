/*
 * Turns the JSON text of a scene into live objects in two passes. The first parses the text and
 * fills a Plan of names, values and references, gathering errors as it goes. Planner does this in
 * three steps, each run only if the ones before added no error: read the tree, resolve references
 * by path, then let the component types check their own content. The second pass, build, gets a
 * Plan only when there was no error, so a refused file leaves the Scene untouched. SceneSource
 * keeps its last good plan with the text it came from and reuses it while the file reads the same.
 */
#include "engine/content/scene_file.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/type_info.h"
#include "engine/json/json_doc.h"

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <variant>

namespace engine::content {

namespace {

// ---------------------------------------------------------------- the checked plan of a scene

/// A reference as written, and the object (and component) it resolves to.
struct RefSpec {
    // Object names joined by '/', starting from an object at the scene root. For a component
    // reference this is the part before the last '#'.
    std::string path;
    std::string typeName; ///< after '#': the component's type
    bool hasType = false;
    // Written as null or as an empty string. Nothing is resolved then, and both indexes below stay
    // -1.
    bool null = false;
    // Tells toFieldValue whether to hand the field a Component or an Object.
    bool wantsComponent = false;
    // Use this only while planning. The document is dropped or moved away when planScene returns,
    // whereas a plan can be kept much longer, so build must not follow it. The same holds for
    // BindingSpec::argNode.
    const JsonNode* source = nullptr; ///< where it was written, for messages
    // Places in Plan::objects and in that object's component list, -1 until resolved. They are
    // indexes because no Object or Component of the scene exists yet.
    int object = -1;
    int component = -1;
};

// A binding is settled late: the operation and its argument can be judged only when the target's
// type is known. Until then the argument stays a JSON node, and `where` keeps the binding's
// pointer as text so that resolveBinding can report "/op" or "/arg" beneath it.
struct BindingSpec {
    RefSpec target;
    std::string op;
    const JsonNode* argNode = nullptr; ///< null: no argument
    Value arg;
    std::string where;
};

// Declared ahead because a value can hold an array of values. std::vector accepts an element type
// that is still incomplete, which lets the variant below contain a vector of its own enclosing
// struct.
struct ValueSpec;
using ValueArray = std::vector<ValueSpec>;
using BindingList = std::vector<BindingSpec>;
// The alternative held follows the field's kind: a colour is a Vec4, and object and component
// references are both a RefSpec.
struct ValueSpec {
    std::variant<bool, int, float, std::string, Vec3, Vec4, RefSpec, ValueArray, BindingList> v;
};

// `info` here and ComponentSpec::type are borrowed from the type registry, so its descriptors must
// outlive the plan.
struct FieldSpec {
    const FieldInfo* info = nullptr;
    ValueSpec value;
};

struct ComponentSpec {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::string where; ///< JSON pointer, kept for types with a content check
    std::vector<FieldSpec> fields;
};

// What a file leaves out keeps the values given here. Position, rotation and scale are relative to
// the parent, and parent -1 means the scene root.
struct ObjectSpec {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    Vec3 position{0.0f};
    Vec3 rotation{0.0f};
    Vec3 scale{1.0f};
    int parent = -1;
    std::vector<ComponentSpec> components;
};

/// Objects in tree order: every parent comes before its children.
struct Plan {
    // The order is depth first: an object is followed directly by its whole subtree. Besides
    // having parents come first, ownDescendantNamed counts on this to know where a subtree ends.
    std::vector<ObjectSpec> objects;
};

// JSON has no comments, so a key such as "//why" serves as one. It is skipped among the keys of
// the scene, an object, a component list, a component and a binding.
bool isComment(std::string_view key) {
    return key.size() >= 2 && key[0] == '/' && key[1] == '/';
}

std::string inQuotes(std::string_view s) {
    return "\"" + printable(s) + "\"";
}

std::string expectedName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool:
        return "bool";
    case FieldKind::Int:
        return "integer";
    case FieldKind::Float:
        return "number";
    case FieldKind::String:
        return "string";
    case FieldKind::Vec3:
        return "vector [x, y, z]";
    case FieldKind::Color:
        return "colour (\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a])";
    case FieldKind::ObjectRef:
        return "object path or null";
    case FieldKind::ComponentRef:
        return "component path (\"path#Type\" or \"path\") or null";
    case FieldKind::Array:
        return "array";
    case FieldKind::Bindings:
        return "array of bindings {\"target\", \"op\", \"arg\"}";
    }
    return "?";
}

// -1 marks a character that is no hex digit, so callers test the sign. 'c' gives 99 - 97 + 10 =
// 12.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Finds children by name under one parent (-1: the scene root) without a scan per step.
class NameIndex {
public:
    // The first object of a name under a parent makes the entry, and later ones just raise its
    // count, which lets resolvePath tell a missing name from an ambiguous one. The keys are views
    // of the names inside the plan, so its objects must not be added to, moved or renamed while
    // the index is in use.
    explicit NameIndex(const Plan& plan) {
        for (std::size_t i = 0; i < plan.objects.size(); ++i) {
            const ObjectSpec& o = plan.objects[i];
            auto [it, fresh] =
                map_.try_emplace(Key{o.parent, o.name}, Entry{static_cast<int>(i), 0});
            it->second.count += 1;
        }
    }
    struct Entry {
        int first = -1;
        int count = 0;
    };
    // An unknown name gives a default Entry, recognised by its count of 0.
    Entry find(int parent, std::string_view name) const {
        auto it = map_.find(Key{parent, name});
        return it == map_.end() ? Entry{} : it->second;
    }

private:
    struct Key {
        int parent;
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    // The multiplication spreads small parent indexes over many bits, so the same name under
    // different parents tends to hash apart. The root's -1 converts to the largest std::size_t,
    // and the product wraps, which unsigned arithmetic defines.
    struct Hash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string_view>{}(k.name) ^
                   (static_cast<std::size_t>(k.parent) * 0x9e3779b97f4a7c15ull);
        }
    };
    std::unordered_map<Key, Entry, Hash> map_;
};

// ---------------------------------------------------------------- pass one: read and check

class Planner {
public:
    // Borrows the file label, the registry and the error list, which must outlive it. A Planner
    // serves one document, since links_ is filled once and not renewed for another root.
    Planner(std::string_view file, const TypeRegistry& types, std::vector<std::string>& errors)
        : file_(file), types_(types), errors_(errors) {}

    /// The plan takes the document's strings unless the document is kept for later checks.
    void keepDocument() { keepDoc_ = true; }

    // The error list may already hold messages about other files, so success is judged by whether
    // it grew. The root is not const because take may move strings out of it. When the result is
    // false, `out` can hold part of a plan and must not be built.
    bool plan(JsonNode& root, Plan& out) {
        root_ = &root;
        const std::size_t before = errors_.size();
        JsonPath top;
        if (root.kind != JsonNode::Kind::Object) {
            error(top, "a scene file holds an object with \"objects\", not " +
                           std::string(jsonKindName(root)));
            return false;
        }
        JsonNode* objects = nullptr;
        for (std::size_t i = 0; i < root.keys.size(); ++i) {
            const std::string& key = root.keys[i];
            if (key == "objects")
                objects = &root.items[i];
            else if (!isComment(key))
                error(top.child(key), "unknown key " + inQuotes(key) + "; a scene has \"objects\"");
        }
        if (!objects) {
            error(top, "no \"objects\" list");
            return false;
        }
        const JsonPath at = top.child("objects");
        if (objects->kind != JsonNode::Kind::Array) {
            error(at, "expected an array of objects, got " + std::string(jsonKindName(*objects)));
            return false;
        }
        for (std::size_t i = 0; i < objects->items.size(); ++i)
            readObject(objects->items[i], at.child(i), -1, out);
        // References are resolved only in a plan that was read whole. A component dropped for a
        // bad field would otherwise make correct references to it fail too, burying the real cause
        // under follow-on messages.
        if (errors_.size() != before) return false;
        resolve(out);
        // The types' rules ask about the objects behind references, so they wait until these have
        // their indexes.
        if (errors_.size() != before) return false;
        checkRules(out);
        return errors_.size() == before;
    }

private:
    void error(const JsonPath& at, const std::string& problem) { error(at.pointer(), problem); }
    // Takes a finished pointer, for the later steps that run when the JsonPath of the reading walk
    // no longer exists.
    void error(const std::string& pointer, const std::string& problem) {
        errors_.push_back(std::string(file_) + ": " + pointer + ": " + problem);
    }

    /// The JSON pointer of a node of the tree being planned. References are checked after the
    /// whole file is read; their places are worked out only for the ones that are wrong.
    std::string pointerOf(const JsonNode* node) {
        // Filled on the first call by a walk over the whole tree, with a stack of its own instead
        // of recursion. Node addresses are the keys, so nodes must stay where they are while
        // planning; moving a string out of a node does not disturb that.
        if (links_.empty()) {
            std::vector<const JsonNode*> todo{root_};
            while (!todo.empty()) {
                const JsonNode* n = todo.back();
                todo.pop_back();
                for (std::size_t i = 0; i < n->items.size(); ++i) {
                    links_.emplace(&n->items[i], Link{n, i});
                    todo.push_back(&n->items[i]);
                }
            }
        }
        // Climbs from the node to the root, which has no link and so ends the loop. The steps come
        // out innermost first: for /objects/0/name they are "name", "0", "objects", and the loop
        // over rbegin turns them round.
        std::vector<std::string> steps;
        for (auto it = links_.find(node); it != links_.end(); it = links_.find(it->second.parent)) {
            const Link& l = it->second;
            steps.push_back(l.parent->kind == JsonNode::Kind::Object ? l.parent->keys[l.index]
                                                                     : std::to_string(l.index));
        }
        // Render through JsonPath for the escaping rules.
        std::vector<JsonPath> chain;
        // With room reserved for each step, no path in the chain moves while later ones are made
        // from it.
        chain.reserve(steps.size() + 1);
        chain.push_back(JsonPath{});
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            chain.push_back(chain.back().child(std::string_view(*it)));
        return chain.back().pointer();
    }

    // ---- objects

    void readObject(JsonNode& n, const JsonPath& at, int parent, Plan& plan) {
        if (n.kind != JsonNode::Kind::Object) {
            error(at, "expected an object, got " + std::string(jsonKindName(n)));
            return;
        }
        // The object takes its place before its children are read, which puts parents first. It is
        // remembered by index, because reading children grows the vector and may move the objects
        // already in it.
        const int index = static_cast<int>(plan.objects.size());
        plan.objects.emplace_back();
        plan.objects.back().parent = parent;
        // Merely noted in the loop and read after it, wherever the key stands in the file, so
        // nothing is appended to plan.objects while the reference `o` is in use.
        JsonNode* children = nullptr;
        bool named = false;
        for (std::size_t i = 0; i < n.keys.size(); ++i) {
            const std::string& key = n.keys[i];
            JsonNode& v = n.items[i];
            const JsonPath here = at.child(key);
            ObjectSpec& o = plan.objects[index];
            if (key == "name") {
                // Set even when the value is then refused, so a bad name gives one message and not
                // a second about a missing one.
                named = true;
                if (v.kind != JsonNode::Kind::String)
                    error(here, "expected string, got " + std::string(jsonKindName(v)));
                else if (v.text.empty())
                    error(here, "an object's name may not be empty");
                else if (v.text.find('/') != std::string::npos)
                    error(here, "an object's name may not contain '/' (it separates path steps)");
                else
                    o.name = take(v.text);
            } else if (key == "tag") {
                if (v.kind != JsonNode::Kind::String)
                    error(here, "expected string, got " + std::string(jsonKindName(v)));
                else if (v.text.empty())
                    error(here, "a tag may not be empty (objects are \"Untagged\" by default)");
                else
                    o.tag = take(v.text);
            } else if (key == "active") {
                if (v.kind != JsonNode::Kind::Bool)
                    error(here, "expected bool, got " + std::string(jsonKindName(v)));
                else
                    o.active = v.boolean;
            } else if (key == "position") {
                readVec3(v, here, o.position);
            } else if (key == "rotation") {
                readVec3(v, here, o.rotation);
            } else if (key == "scale") {
                readVec3(v, here, o.scale);
                // readVec3 leaves the scale at 1, 1, 1 when the value is malformed, so this adds
                // no second message then. Negative scales pass.
                if (o.scale.x == 0.0f || o.scale.y == 0.0f || o.scale.z == 0.0f)
                    error(here, "a scale of 0 squashes the object and its colliders to nothing");
            } else if (key == "components") {
                readComponents(v, here, plan, index);
            } else if (key == "children") {
                children = &v;
            } else if (!isComment(key)) {
                error(here, "unknown key " + inQuotes(key) +
                                "; an object has name, tag, active, position, rotation, scale, "
                                "components and children");
            }
        }
        if (!named) error(at, "an object needs a \"name\"");
        if (!children) return;
        const JsonPath here = at.child("children");
        if (children->kind != JsonNode::Kind::Array) {
            error(here,
                  "expected an array of objects, got " + std::string(jsonKindName(*children)));
            return;
        }
        for (std::size_t i = 0; i < children->items.size(); ++i)
            readObject(children->items[i], here.child(i), index, plan);
    }

    void readComponents(JsonNode& n, const JsonPath& at, Plan& plan, int object) {
        if (n.kind != JsonNode::Kind::Object) {
            error(at, "expected an object of components by type name, got " +
                          std::string(jsonKindName(n)));
            return;
        }
        plan.objects[object].components.reserve(n.keys.size());
        // Components enter the plan in the file's order, with array entries one after another. The
        // order matters, because a reference takes the first component that fits.
        for (std::size_t i = 0; i < n.keys.size(); ++i) {
            const std::string& typeName = n.keys[i];
            if (isComment(typeName)) continue;
            const JsonPath here = at.child(typeName);
            const TypeInfo* type = types_.find(typeName);
            if (!type) {
                error(here, "unknown component type " + inQuotes(typeName));
                continue;
            }
            // A type that cannot be created may still be named in a reference, where isA can match
            // it with a component derived from it.
            if (!type->create) {
                error(here, typeName + " is abstract and cannot be added to an object");
                continue;
            }
            JsonNode& v = n.items[i];
            // Several components of one type: an array of entries.
            if (v.kind == JsonNode::Kind::Array) {
                for (std::size_t k = 0; k < v.items.size(); ++k)
                    readComponent(v.items[k], here.child(k), *type, plan.objects[object]);
            } else {
                readComponent(v, here, *type, plan.objects[object]);
            }
        }
    }

    // Reads one entry and adds it to the object only if it caused no error, so no half-read
    // component enters the plan. A field whose value is refused is left out of the entry, but the
    // remaining fields are still read so that their errors show as well.
    void readComponent(JsonNode& n, const JsonPath& at, const TypeInfo& type, ObjectSpec& object) {
        if (n.kind != JsonNode::Kind::Object) {
            error(at, "expected an object of " + type.name + " fields, got " +
                          std::string(jsonKindName(n)));
            return;
        }
        ComponentSpec entry;
        entry.type = &type;
        // The pointer is rendered to text only for types whose check may need it later.
        if (type.check) entry.where = at.pointer();
        entry.fields.reserve(n.keys.size());
        const std::size_t before = errors_.size();
        for (std::size_t i = 0; i < n.keys.size(); ++i) {
            const std::string& key = n.keys[i];
            JsonNode& v = n.items[i];
            const JsonPath here = at.child(key);
            if (isComment(key)) continue;
            // A type's own field comes first; "enabled" is the loader's otherwise.
            const FieldInfo* field = type.findField(key);
            if (!field && key == "enabled") {
                if (v.kind != JsonNode::Kind::Bool)
                    error(here, "expected bool, got " + std::string(jsonKindName(v)));
                else
                    entry.enabled = v.boolean;
                continue;
            }
            if (!field) {
                error(here, "unknown field " + inQuotes(key) + " of " + type.name);
                continue;
            }
            FieldSpec f;
            f.info = field;
            if (readValue(v, field->kind, field->elementKind, here, f.value) &&
                inRange(f.value, *field, here))
                entry.fields.push_back(std::move(f));
        }
        for (const FieldInfo& field : type.fields) {
            if (!field.required) continue;
            const FieldSpec* given = nullptr;
            for (const FieldSpec& f : entry.fields)
                if (f.info->name == field.name) given = &f;
            // A required field that was written but refused already has its own message. One that
            // is left out is reported here, and so is one that was read but is empty, such as a
            // null reference.
            const bool failedAlready = !given && n.member(field.name);
            if (!failedAlready && (!given || isEmpty(given->value)))
                error(at,
                      "required field " + inQuotes(field.name) + " of " + type.name + " is empty");
        }
        if (errors_.size() == before) object.components.push_back(std::move(entry));
    }

    /// The field's lower bound, on a number or on each part of a vector.
    bool inRange(const ValueSpec& v, const FieldInfo& field, const JsonPath& at) {
        if (!field.least) return true;
        const double least = *field.least;
        // leastExcluded makes the bound strict: with a least of 0, the value 0 passes when it is
        // false and fails when it is true.
        const auto ok = [&](double x) { return field.leastExcluded ? x > least : x >= least; };
        bool good = true;
        if (const auto* i = std::get_if<int>(&v.v)) good = ok(*i);
        if (const auto* f = std::get_if<float>(&v.v)) good = ok(*f);
        if (const auto* p = std::get_if<Vec3>(&v.v)) good = ok(p->x) && ok(p->y) && ok(p->z);
        if (const auto* a = std::get_if<ValueArray>(&v.v))
            for (const ValueSpec& e : *a)
                good = good && inRange(e, field, at);
        if (!good)
            error(at, "must be " + std::string(field.leastExcluded ? "more than " : "at least ") +
                          formatNumber(least) +
                          (std::holds_alternative<Vec3>(v.v) ? " in x, y and z" : ""));
        return good;
    }

    // A stream writes 0.5 as "0.5" and 1 as "1", where std::to_string would give "0.500000" and
    // "1.000000".
    static std::string formatNumber(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }

    // Numbers, bools, vectors and colours do not count as empty, so a required number may well be
    // 0.
    static bool isEmpty(const ValueSpec& v) {
        if (const auto* r = std::get_if<RefSpec>(&v.v)) return r->null;
        if (const auto* s = std::get_if<std::string>(&v.v)) return s->empty();
        if (const auto* a = std::get_if<ValueArray>(&v.v)) return a->empty();
        if (const auto* b = std::get_if<BindingList>(&v.v)) return b->empty();
        return false;
    }

    // Checks the shape of the bindings here and leaves the target's path, the operation and the
    // argument's type to resolveBinding. A bad entry does not stop the others from being read. On
    // failure `out` may hold the good ones, and readValue then discards the list.
    bool readBindings(JsonNode& n, const JsonPath& at, BindingList& out) {
        if (n.kind != JsonNode::Kind::Array) {
            error(at, "expected an array of bindings, got " + std::string(jsonKindName(n)));
            return false;
        }
        const std::size_t before = errors_.size();
        for (std::size_t i = 0; i < n.items.size(); ++i) {
            JsonNode& b = n.items[i];
            const JsonPath here = at.child(i);
            if (b.kind != JsonNode::Kind::Object) {
                error(here, "expected a binding {\"target\", \"op\", \"arg\"}, got " +
                                std::string(jsonKindName(b)));
                continue;
            }
            BindingSpec binding;
            binding.where = here.pointer();
            bool ok = true, hasTarget = false, hasOp = false;
            for (std::size_t k = 0; k < b.keys.size(); ++k) {
                const std::string& key = b.keys[k];
                JsonNode& v = b.items[k];
                const JsonPath field = here.child(key);
                if (key == "target") {
                    hasTarget = true;
                    if (v.kind != JsonNode::Kind::String || v.text.empty()) {
                        error(field, "expected a component path \"path#Type\", got " +
                                         std::string(jsonKindName(v)));
                        ok = false;
                        continue;
                    }
                    binding.target = makeRef(v.text, true, v);
                    // Bindings resolve their target without a wanted type, so a bare path would
                    // pick the object's first component, whatever its type. The type must
                    // therefore be written out.
                    if (!binding.target.hasType) {
                        error(field, "binding target " + inQuotes(v.text) +
                                         " needs \"#Type\" naming the component");
                        ok = false;
                    }
                } else if (key == "op") {
                    hasOp = true;
                    if (v.kind != JsonNode::Kind::String || v.text.empty()) {
                        error(field,
                              "expected an operation name, got " + std::string(jsonKindName(v)));
                        ok = false;
                    } else {
                        binding.op = v.text;
                    }
                } else if (key == "arg") {
                    if (v.kind == JsonNode::Kind::Array || v.kind == JsonNode::Kind::Object) {
                        error(field, "a binding argument is a bool, number or string, not " +
                                         std::string(jsonKindName(v)));
                        ok = false;
                    } else if (v.kind != JsonNode::Kind::Null) {
                        // A null fails the test above and leaves argNode unset, so "arg": null
                        // means the same as no argument.
                        binding.argNode = &v;
                    }
                } else if (!isComment(key)) {
                    error(field,
                          "unknown key " + inQuotes(key) + "; a binding has target, op and arg");
                    ok = false;
                }
            }
            if (!hasTarget) {
                error(here, "a binding needs a \"target\"");
                ok = false;
            }
            if (!hasOp) {
                error(here, "a binding needs an \"op\"");
                ok = false;
            }
            if (ok) out.push_back(std::move(binding));
        }
        return errors_.size() == before;
    }

    // ---- values

    bool wrongType(JsonNode& n, const JsonPath& at, const std::string& expected) {
        error(at, "expected " + expected + ", got " + std::string(jsonKindName(n)));
        return false;
    }

    bool readFloat(JsonNode& n, const JsonPath& at, float& out) {
        if (!n.isNumber()) return wrongType(n, at, "number");
        // The float is tested as well as the double: 1e300 is a finite double but infinite as a
        // float. `out` is written only on success.
        const float f = static_cast<float>(n.number);
        if (!std::isfinite(f) || !std::isfinite(n.number)) {
            error(at, "number out of range");
            return false;
        }
        out = f;
        return true;
    }

    bool readVec3(JsonNode& n, const JsonPath& at, Vec3& out) {
        if (n.kind != JsonNode::Kind::Array || n.items.size() != 3)
            return wrongType(n, at, expectedName(FieldKind::Vec3));
        Vec3 v{0.0f};
        bool ok = true;
        // The call stands before `&& ok`, so the remaining parts are still read and reported after
        // one has failed. The vector reaches `out` only when all three are good, which leaves the
        // caller's default in place otherwise.
        for (int i = 0; i < 3; ++i)
            ok = readFloat(n.items[i], at.child(static_cast<std::size_t>(i)), v[i]) && ok;
        if (ok) out = v;
        return ok;
    }

    bool readColor(JsonNode& n, const JsonPath& at, Vec4& out) {
        if (n.kind == JsonNode::Kind::String) {
            const std::string& s = n.text;
            const bool shaped = (s.size() == 7 || s.size() == 9) && s[0] == '#';
            // Alpha stays 1 when the text has no fourth pair of digits.
            float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            bool ok = shaped;
            // Each turn reads the two digits after position i into channel i / 2. "#ff8000" has i
            // = 0, 2 and 4, giving 255/255 = 1, 128/255 (about 0.502) and 0. The accepted lengths
            // of 7 and 9 leave whole pairs after the '#', so s[i + 2] stays inside the text.
            for (std::size_t i = 0; ok && i + 1 < s.size(); i += 2) {
                const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
                if (hi < 0 || lo < 0)
                    ok = false;
                else
                    c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (!ok) {
                error(at, "colour " + inQuotes(s) + " is not \"#rrggbb\" or \"#rrggbbaa\"");
                return false;
            }
            out = Vec4{c[0], c[1], c[2], c[3]};
            return true;
        }
        if (n.kind != JsonNode::Kind::Array || n.items.size() < 3 || n.items.size() > 4)
            return wrongType(n, at, expectedName(FieldKind::Color));
        // Starting from 1 in each channel makes a list of three numbers opaque.
        Vec4 v{1.0f};
        bool ok = true;
        for (std::size_t i = 0; i < n.items.size(); ++i) {
            float f = 0.0f;
            if (!readFloat(n.items[i], at.child(i), f)) {
                ok = false;
            } else if (f < 0.0f || f > 1.0f) {
                error(at.child(i), "a colour channel is between 0 and 1");
                ok = false;
            } else {
                v[static_cast<int>(i)] = f;
            }
        }
        if (ok) out = v;
        return ok;
    }

    // Splits at the last '#', so "a#b#Label" is the object "a#b" and the type Label. An object
    // whose name contains '#' can thus be reached by a component reference only with the type
    // written out. In an object reference '#' is an ordinary character.
    RefSpec makeRef(const std::string& text, bool component, const JsonNode& source) {
        RefSpec r;
        r.wantsComponent = component;
        r.source = &source;
        const std::size_t hash = component ? text.rfind('#') : std::string::npos;
        if (hash == std::string::npos) {
            r.path = text;
        } else {
            r.path = text.substr(0, hash);
            r.typeName = text.substr(hash + 1);
            r.hasType = true;
        }
        return r;
    }

    // Reads a JSON value as the kind the field declares and writes `out` only on success.
    // elementKind matters for arrays alone. References are just split into path and type here,
    // since the objects they name may come later in the file.
    bool readValue(JsonNode& n, FieldKind kind, FieldKind elementKind, const JsonPath& at,
                   ValueSpec& out) {
        switch (kind) {
        case FieldKind::Bool:
            if (n.kind != JsonNode::Kind::Bool) return wrongType(n, at, "bool");
            out.v = n.boolean;
            return true;
        case FieldKind::Int:
            // Only a number the parser marked as an integer will do; a Float field, by contrast,
            // takes either kind of number.
            if (n.kind != JsonNode::Kind::Int) return wrongType(n, at, "integer");
            // With a 32-bit int, 2147483647 passes and 2147483648 is refused here, before the cast
            // could change its value.
            if (n.hugeInteger || n.integer < std::numeric_limits<int>::min() ||
                n.integer > std::numeric_limits<int>::max()) {
                error(at, "integer out of range");
                return false;
            }
            out.v = static_cast<int>(n.integer);
            return true;
        case FieldKind::Float: {
            float f = 0.0f;
            if (!readFloat(n, at, f)) return false;
            out.v = f;
            return true;
        }
        case FieldKind::String:
            if (n.kind != JsonNode::Kind::String) return wrongType(n, at, "string");
            out.v = take(n.text);
            return true;
        case FieldKind::Vec3: {
            Vec3 v{0.0f};
            if (!readVec3(n, at, v)) return false;
            out.v = v;
            return true;
        }
        case FieldKind::Color: {
            Vec4 v{1.0f};
            if (!readColor(n, at, v)) return false;
            out.v = v;
            return true;
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            const bool component = kind == FieldKind::ComponentRef;
            // Kept as a null reference instead of being dropped: build then sets the field to
            // null, and readComponent can report a required field as empty.
            if (n.kind == JsonNode::Kind::Null ||
                (n.kind == JsonNode::Kind::String && n.text.empty())) {
                RefSpec r;
                r.null = true;
                r.wantsComponent = component;
                out.v = std::move(r);
                return true;
            }
            if (n.kind != JsonNode::Kind::String) return wrongType(n, at, expectedName(kind));
            out.v = makeRef(n.text, component, n);
            return true;
        }
        case FieldKind::Array: {
            if (n.kind != JsonNode::Kind::Array)
                return wrongType(n, at, "array of " + expectedName(elementKind));
            // A field describes one level of elements, so the element kind of an inner array would
            // be unknown. With that ruled out, the FieldKind::Int passed on below is a mere filler
            // that goes unread.
            if (elementKind == FieldKind::Array) {
                error(at, "arrays of arrays are not supported");
                return false;
            }
            ValueArray items(n.items.size());
            bool ok = true;
            for (std::size_t i = 0; i < n.items.size(); ++i)
                ok =
                    readValue(n.items[i], elementKind, FieldKind::Int, at.child(i), items[i]) && ok;
            if (!ok) return false;
            out.v = std::move(items);
            return true;
        }
        case FieldKind::Bindings: {
            BindingList list;
            if (!readBindings(n, at, list)) return false;
            out.v = std::move(list);
            return true;
        }
        }
        return false;
    }

    // ---- types

    /// Whether components of `concrete` are `base` (or derived from it). Descriptors do not list
    /// their bases, so a throwaway instance answers.
    bool isA(const TypeInfo& concrete, const TypeInfo& base) {
        // A type matches itself without needing an instance. When the base has no isInstance or
        // the concrete type cannot be created, the question cannot be put and the answer is no.
        if (&concrete == &base) return true;
        if (!base.isInstance || !concrete.create) return false;
        auto it = probes_.find(&concrete);
        // One instance is made per concrete type and kept as long as the planner, however many
        // references ask about that type. It is never added to an object.
        if (it == probes_.end()) it = probes_.emplace(&concrete, concrete.create()).first;
        return it->second && base.isInstance(*it->second);
    }

    // ---- pass one, second half: references

    int resolvePath(const NameIndex& index, const RefSpec& ref) {
        if (ref.path.empty()) {
            error(pointerOf(ref.source), "no object at path \"\"");
            return -1;
        }
        // Goes down one name at a time from the scene root. "Yard/Gate" looks up "Yard" under -1,
        // then "Gate" under the index that gave, and returns the second index. An empty step, as
        // in "Yard//Gate", finds nothing, because objects without a name were refused before
        // resolving began.
        int parent = -1;
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = ref.path.find('/', start);
            const std::string_view step = std::string_view(ref.path).substr(
                start, slash == std::string::npos ? std::string::npos : slash - start);
            const NameIndex::Entry e = index.find(parent, step);
            if (e.count == 0) {
                error(pointerOf(ref.source), "no object at path " + inQuotes(ref.path));
                return -1;
            }
            // A shared name is refused in the middle of a path as well as at its end, since
            // picking the first would make the result hang on the order of objects in the file.
            if (e.count > 1) {
                // `start` is one past the slash before this step, so the text up to start - 1 is
                // the parent's path: in "Yard/Gate" it is 5 for the second step, and the first 4
                // characters are "Yard".
                const std::string under = parent < 0
                                              ? std::string("at the scene root")
                                              : "under " + inQuotes(ref.path.substr(0, start - 1));
                error(pointerOf(ref.source), "path " + inQuotes(ref.path) +
                                                 " is ambiguous: " + std::to_string(e.count) +
                                                 " objects named " + inQuotes(step) + " " + under);
                return -1;
            }
            parent = e.first;
            if (slash == std::string::npos) return parent;
            start = slash + 1;
        }
    }

    /// Resolves the component a reference names. `want` is the type the field holds (null: any).
    bool resolveComponent(const Plan& plan, const NameIndex& index, RefSpec& ref,
                          const TypeInfo* want) {
        const int object = resolvePath(index, ref);
        if (object < 0) return false;
        const ObjectSpec& o = plan.objects[static_cast<std::size_t>(object)];
        // The field's own type guides the search unless the reference names one. A named type is
        // used instead, and what it finds must still fit the field, which is tested further down.
        const TypeInfo* named = want;
        if (ref.hasType) {
            named = types_.find(ref.typeName);
            if (!named) {
                error(pointerOf(ref.source), "unknown component type " + inQuotes(ref.typeName) +
                                                 " in " + inQuotes(ref.path + "#" + ref.typeName));
                return false;
            }
        }
        // Takes the first fit in the file's order, counting derived types. An object with several
        // components of one type therefore gives the first of them.
        int found = -1;
        for (std::size_t j = 0; j < o.components.size() && found < 0; ++j)
            if (!named || isA(*o.components[j].type, *named)) found = static_cast<int>(j);
        if (found < 0) {
            error(pointerOf(ref.source), "object " + inQuotes(ref.path) + " has no " +
                                             (named ? named->name : std::string("components")));
            return false;
        }
        const TypeInfo& actual = *o.components[static_cast<std::size_t>(found)].type;
        // Can fail only for a reference that named its type; without one, the search itself
        // already used `want`.
        if (want && !isA(actual, *want)) {
            error(pointerOf(ref.source), inQuotes(ref.path + "#" + ref.typeName) + " is a " +
                                             actual.name + ", not a " + want->name);
            return false;
        }
        ref.object = object;
        ref.component = found;
        return true;
    }

    // Array elements are resolved with the same field because they share its refType. Results of
    // the calls are ignored, as failures are counted in the error list that plan looks at. A
    // failed reference keeps its indexes at -1.
    void resolveValue(const Plan& plan, const NameIndex& index, ValueSpec& v,
                      const FieldInfo& field) {
        if (auto* r = std::get_if<RefSpec>(&v.v)) {
            if (r->null) return;
            if (r->wantsComponent)
                resolveComponent(plan, index, *r, field.refType);
            else
                r->object = resolvePath(index, *r);
        } else if (auto* a = std::get_if<ValueArray>(&v.v)) {
            for (ValueSpec& e : *a)
                resolveValue(plan, index, e, field);
        } else if (auto* b = std::get_if<BindingList>(&v.v)) {
            for (BindingSpec& binding : *b)
                resolveBinding(plan, index, binding);
        }
    }

    void resolveBinding(const Plan& plan, const NameIndex& index, BindingSpec& b) {
        // No type is wanted here: a target may be of any type, provided that type has the
        // operation.
        if (!resolveComponent(plan, index, b.target, nullptr)) return;
        const TypeInfo& type = *plan.objects[static_cast<std::size_t>(b.target.object)]
                                    .components[static_cast<std::size_t>(b.target.component)]
                                    .type;
        const OpInfo* op = type.findOp(b.op);
        if (!op) {
            error(b.where + "/op", type.name + " has no operation " + inQuotes(b.op));
            return;
        }
        Value arg;
        if (const JsonNode* n = b.argNode) {
            switch (n->kind) {
            case JsonNode::Kind::Bool:
                arg = n->boolean;
                break;
            case JsonNode::Kind::Int:
                // The operation decides how a whole number is passed: 2 becomes a float where a
                // float is taken and an int elsewhere. The reverse is not done, so a number of
                // kind Float given to an int operation fails the comparison of kinds below.
                if (op->arg == ArgKind::Float) {
                    arg = static_cast<float>(n->number);
                } else if (n->hugeInteger || n->integer < std::numeric_limits<int>::min() ||
                           n->integer > std::numeric_limits<int>::max()) {
                    error(b.where + "/arg", "integer out of range");
                    return;
                } else {
                    arg = static_cast<int>(n->integer);
                }
                break;
            case JsonNode::Kind::Float: {
                const float f = static_cast<float>(n->number);
                if (!std::isfinite(f)) {
                    error(b.where + "/arg", "number out of range");
                    return;
                }
                arg = f;
                break;
            }
            case JsonNode::Kind::String:
                arg = n->text;
                break;
            default:
                break;
            }
        }
        // A missing argument leaves `arg` at its default, so this one comparison catches a wrong
        // type, a missing argument and an unwanted one. The pointer ends in "/arg" only when the
        // file wrote an argument; otherwise it names the binding.
        if (argKindOf(arg) != op->arg) {
            error(b.where + (b.argNode ? "/arg" : ""),
                  type.name + "." + op->name + " takes " + std::string(argKindName(op->arg)) +
                      ", not " + std::string(argKindName(argKindOf(arg))));
            return;
        }
        b.arg = std::move(arg);
    }

    // ---- pass one, last: the types' own content rules, once every reference resolves

    class PlanView : public ContentView {
    public:
        // Shows a type's check function the plan from the standpoint of one component. It borrows
        // what it is given and is made anew for each check in checkRules.
        PlanView(Planner& planner, const Plan& plan, const std::vector<int>& childCounts,
                 int object, const ComponentSpec& component)
            : planner_(planner), plan_(plan), childCounts_(childCounts), object_(object),
              component_(component) {}

        // A field written with an empty value, such as null or an empty array, counts as not
        // given.
        bool given(std::string_view field) const override {
            const FieldSpec* f = find(field);
            return f && !isEmpty(f->value);
        }
        // The plan knows just what the file wrote, not a type's defaults, so the caller supplies
        // the value that stands for a field left out.
        bool boolField(std::string_view field, bool otherwise) const override {
            const FieldSpec* f = find(field);
            const bool* b = f ? std::get_if<bool>(&f->value.v) : nullptr;
            return b ? *b : otherwise;
        }
        int arrayLength(std::string_view field) const override {
            const FieldSpec* f = find(field);
            const ValueArray* a = f ? std::get_if<ValueArray>(&f->value.v) : nullptr;
            return a ? static_cast<int>(a->size()) : 0;
        }
        // Counts direct children of the object referred to, or of the object holding the component
        // referred to. -1 means that there is no object to count for, which differs from an object
        // with 0 children.
        int childCountOf(std::string_view field) const override {
            const FieldSpec* f = find(field);
            const RefSpec* r = f ? std::get_if<RefSpec>(&f->value.v) : nullptr;
            if (!r || r->null || r->object < 0) return -1;
            return childCounts_[static_cast<std::size_t>(r->object)];
        }
        bool ownDescendantNamed(std::string_view name) const override {
            // Objects are in tree order: descendants follow their ancestor.
            for (std::size_t i = static_cast<std::size_t>(object_) + 1; i < plan_.objects.size();
                 ++i) {
                // A parent's index is lower than its child's, so climbing makes p fall until it
                // meets object_ or passes it. Passing it means that object i lies outside the
                // subtree, and so does the rest of the list, as a subtree is one unbroken run.
                // With parents -1, 0, 1, 0 and object_ 1, object 2 climbs to 1 and counts, while
                // object 3 has parent 0 and ends the search.
                int p = plan_.objects[i].parent;
                while (p > object_)
                    p = plan_.objects[static_cast<std::size_t>(p)].parent;
                if (p != object_) break;
                if (plan_.objects[i].name == name) return true;
            }
            return false;
        }
        // Derived types count too. A type name the registry does not know gives false without a
        // message.
        bool ownObjectHas(std::string_view typeName) const override {
            const TypeInfo* want = planner_.types_.find(typeName);
            if (!want) return false;
            for (const ComponentSpec& c :
                 plan_.objects[static_cast<std::size_t>(object_)].components)
                if (planner_.isA(*c.type, *want)) return true;
            return false;
        }
        void problem(std::string_view field, const std::string& text) override {
            // `where` is filled in just for types that have a check, which are the ones a PlanView
            // is made for. An empty field name puts the blame on the component as a whole.
            std::string at = component_.where;
            if (!field.empty()) at += "/" + std::string(field);
            planner_.error(at, text);
        }

    private:
        const FieldSpec* find(std::string_view field) const {
            for (const FieldSpec& f : component_.fields)
                if (f.info->name == field) return &f;
            return nullptr;
        }
        Planner& planner_;
        const Plan& plan_;
        const std::vector<int>& childCounts_;
        int object_;
        const ComponentSpec& component_;
    };

    void checkRules(const Plan& plan) {
        std::vector<int> childCounts;
        for (std::size_t i = 0; i < plan.objects.size(); ++i)
            for (const ComponentSpec& c : plan.objects[i].components) {
                if (!c.type->check) continue;
                // Counted when the first component with a check turns up, so a scene without one
                // skips the work. An empty vector can stand for "not counted yet" because at least
                // one object exists by then.
                if (childCounts.empty()) {
                    childCounts.assign(plan.objects.size(), 0);
                    for (const ObjectSpec& o : plan.objects)
                        if (o.parent >= 0) childCounts[static_cast<std::size_t>(o.parent)] += 1;
                }
                PlanView view(*this, plan, childCounts, static_cast<int>(i), c);
                c.type->check(view);
            }
    }

    void resolve(Plan& plan) {
        const NameIndex index(plan);
        for (std::size_t i = 0; i < plan.objects.size(); ++i)
            for (ComponentSpec& c : plan.objects[i].components) {
                for (FieldSpec& f : c.fields) {
                    resolveValue(plan, index, f.value, *f.info);
                    // A reference that did not resolve has object -1, which equals no index, so it
                    // gets no second message here.
                    const auto* r = std::get_if<RefSpec>(&f.value.v);
                    if (f.info->otherObject && r && !r->null && r->object == static_cast<int>(i))
                        error(pointerOf(r->source),
                              c.type->name + "." + f.info->name +
                                  " names a component of its own object; it must join another");
                }
            }
    }

    // Moving saves a copy of each text when nobody needs the document afterwards. A moved string
    // is no longer usable in the tree, so messages that quote a value have to be made before it is
    // taken.
    std::string take(std::string& text) const { return keepDoc_ ? text : std::move(text); }

    bool keepDoc_ = false;
    std::string_view file_;
    const TypeRegistry& types_;
    std::vector<std::string>& errors_;
    std::unordered_map<const TypeInfo*, std::unique_ptr<Component>> probes_;
    const JsonNode* root_ = nullptr;
    /// Each node's container and place in it; built on the first message that needs it.
    struct Link {
        const JsonNode* parent;
        std::size_t index;
    };
    std::unordered_map<const JsonNode*, Link> links_;
};

// Runs the whole first pass on one text. `accepted` is written only when the scene passed, so a
// refused file leaves the caller's document as it was.
bool planScene(std::string_view text, std::string_view fileName, const TypeRegistry& types,
               std::vector<std::string>& errors, Plan& plan, JsonDoc* accepted = nullptr) {
    JsonDoc doc;
    std::string problem;
    if (!parseJson(text, doc, problem)) {
        errors.push_back(std::string(fileName) + ": " + problem);
        return false;
    }
    Planner planner(fileName, types, errors);
    // Has to come before plan, which would otherwise empty strings that the caller wants to read
    // later.
    if (accepted) planner.keepDocument();
    if (!planner.plan(doc.root, plan)) return false;
    if (accepted) *accepted = std::move(doc);
    return true;
}

// ---------------------------------------------------------------- pass two: build

FieldValue toFieldValue(const ValueSpec& v, const std::vector<Object*>& objects,
                        const std::vector<std::vector<Component*>>& components) {
    // Turns planned indexes into pointers, so the object and component tables must be complete
    // before the first call. Values other than references, arrays and bindings are copied over as
    // they are, which leaves the plan fit for building again.
    return std::visit(
        [&](const auto& x) -> FieldValue {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, RefSpec>) {
                if (x.wantsComponent) {
                    // The casts keep the two kinds of null apart: a bare nullptr would not say
                    // whether a component or an object field is being cleared.
                    if (x.null) return FieldValue{static_cast<Component*>(nullptr)};
                    return FieldValue{components[static_cast<std::size_t>(x.object)]
                                                [static_cast<std::size_t>(x.component)]};
                }
                if (x.null) return FieldValue{static_cast<Object*>(nullptr)};
                return FieldValue{objects[static_cast<std::size_t>(x.object)]};
            } else if constexpr (std::is_same_v<X, BindingList>) {
                Bindings out;
                out.reserve(x.size());
                for (const BindingSpec& b : x) {
                    Component* target = components[static_cast<std::size_t>(b.target.object)]
                                                  [static_cast<std::size_t>(b.target.component)];
                    out.push_back(Binding{Ref<Component>(target), b.op, b.arg});
                }
                return FieldValue{std::move(out)};
            } else if constexpr (std::is_same_v<X, ValueArray>) {
                FieldArray out;
                out.reserve(x.size());
                for (const ValueSpec& e : x)
                    out.push_back(toFieldValue(e, objects, components));
                return FieldValue{std::move(out)};
            } else {
                return FieldValue{x};
            }
        },
        v.v);
}

/// Makes the planned objects. Everything was checked in the first pass, so this cannot fail.
void build(Scene& scene, const Plan& plan) {
    // The loops must stay apart and in this order. A field may refer to an object or component
    // that comes later in the file, so all of them have to exist before the first field is set.
    const std::size_t n = plan.objects.size();
    std::vector<Object*> objects(n, nullptr);
    std::vector<std::vector<Component*>> components(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ObjectSpec& o = plan.objects[i];
        // Already filled in, since a parent stands before its children in the plan.
        Object* parent = o.parent < 0 ? nullptr : objects[static_cast<std::size_t>(o.parent)];
        Object& made = scene.createObject(o.name, parent);
        made.setTag(o.tag);
        made.setLocalPosition(o.position);
        made.setLocalEulerAngles(o.rotation);
        made.setLocalScale(o.scale);
        // The address is used until the end of build, so it must hold while further objects are
        // made.
        objects[i] = &made;
    }
    // Entry j of an object becomes components[i][j], the very place that RefSpec::component points
    // at. Leaving out or reordering an entry here would send references to the wrong component.
    for (std::size_t i = 0; i < n; ++i)
        for (const ComponentSpec& c : plan.objects[i].components)
            components[i].push_back(&objects[i]->addComponent(*c.type));
    for (std::size_t i = 0; i < n; ++i) {
        const auto& entries = plan.objects[i].components;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            Component& c = *components[i][j];
            for (const FieldSpec& f : entries[j].fields)
                f.info->set(c, toFieldValue(f.value, objects, components));
            // Applied after the component's own fields are set. Only false is passed on; an
            // enabled component stays as addComponent made it.
            if (!entries[j].enabled) c.setEnabled(false);
        }
    }
    // Comes last, so objects are switched off when their components, values and references are
    // already in place.
    for (std::size_t i = 0; i < n; ++i)
        if (!plan.objects[i].active) objects[i]->setActive(false);
}

// Just the last part of the path, so "content/scenes/yard.json" is reported as "yard.json"
// wherever the content folder lies.
std::string labelOf(const std::filesystem::path& file) {
    return file.filename().string();
}

} // namespace

// Runs the first pass alone and throws the plan away, so no Scene is needed.
bool checkSceneText(std::string_view text, std::string_view fileName, const TypeRegistry& types,
                    std::vector<std::string>& errors) {
    Plan plan;
    return planScene(text, fileName, types, errors, plan);
}

// A file that cannot be read gives one message and no parse. `accepted`, when given, receives the
// document only if the scene passed.
bool checkSceneFile(const std::filesystem::path& file, const TypeRegistry& types,
                    std::vector<std::string>& errors, JsonDoc* accepted) {
    std::string problem;
    const std::optional<std::string> text = readContentFile(file, problem);
    if (!text) {
        errors.push_back(labelOf(file) + ": " + problem);
        return false;
    }
    Plan plan;
    return planScene(*text, labelOf(file), types, errors, plan, accepted);
}

// The scene is touched only after the whole plan has passed. Objects are added to what it already
// holds, as nothing is cleared here.
bool loadSceneText(Scene& scene, std::string_view text, std::string_view fileName,
                   const TypeRegistry& types, std::vector<std::string>& errors) {
    Plan plan;
    if (!planScene(text, fileName, types, errors, plan)) return false;
    build(scene, plan);
    return true;
}

// Reads and plans the file afresh on each call and keeps nothing for the next one.
bool loadSceneFile(Scene& scene, const std::filesystem::path& file, const TypeRegistry& types,
                   std::vector<std::string>& errors) {
    std::string problem;
    const std::optional<std::string> text = readContentFile(file, problem);
    if (!text) {
        errors.push_back(labelOf(file) + ": " + problem);
        return false;
    }
    return loadSceneText(scene, *text, labelOf(file), types, errors);
}

/// The plan of one text of the file.
struct SceneSource::Planned {
    // The file's whole content as it was planned, compared with a fresh reading to decide whether
    // the plan still applies.
    std::string text;
    Plan plan;
};

// Nothing is read yet, so a missing file shows up at the first check or load.
SceneSource::SceneSource(std::filesystem::path file, const TypeRegistry& types)
    : file_(std::move(file)), types_(types) {}

// Defined here because destroying the held plan needs the full definition of Planned, which is not
// known before this point.
SceneSource::~SceneSource() = default;

// Brings planned_ in line with the file as it is now. The file is read on each call and compared
// by content, so a file saved again with the same text keeps its plan. Any failure drops the old
// plan, so that what is held never belongs to an outdated text.
bool SceneSource::plan(std::vector<std::string>& errors, JsonDoc* accepted) {
    std::string problem;
    std::optional<std::string> text = readContentFile(file_, problem);
    if (!text) {
        planned_.reset();
        errors.push_back(labelOf(file_) + ": " + problem);
        return false;
    }
    // The same text plans the same: only a file changed since needs the first pass again (a
    // document asked for comes from a fresh pass).
    if (planned_ && !accepted && planned_->text == *text) return true;
    // Planned aside and put in place only when complete, so planned_ does not hold a partial plan.
    auto next = std::make_unique<Planned>();
    if (!planScene(*text, labelOf(file_), types_, errors, next->plan, accepted)) {
        planned_.reset();
        return false;
    }
    // Moved only now, because planScene reads the text through a view.
    next->text = std::move(*text);
    planned_ = std::move(next);
    return true;
}

// A check that passes leaves its plan behind, so a load that follows on an unchanged file just
// reads and compares the text before building.
bool SceneSource::check(std::vector<std::string>& errors, JsonDoc* accepted) {
    return plan(errors, accepted);
}

// A true from plan means that planned_ is set. build does not alter the plan, so one source can
// load the same scene repeatedly.
bool SceneSource::load(Scene& scene, std::vector<std::string>& errors) {
    if (!plan(errors, nullptr)) return false;
    build(scene, planned_->plan);
    return true;
}

} // namespace engine::content
