/*
 * Reads the models file into a ModelLibrary, building each part's triangles from simple shapes,
 * and looks up models, materials and clip poses afterwards. parse takes the materials first, then
 * each model's slots, parts, shapes and clips, as each stage checks names against the ones before.
 * A Reader goes through all of it, gathering messages and counting triangles for the whole file.
 * Shapes are made in a unit cell, then sized, turned and placed by addShape, which stores
 * flat-shaded vertices. Errors do not stop the reading at once, but a single one leaves the
 * library without models.
 */
#include "engine/render/model.h"

#include "engine/json/json_doc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace engine {

namespace {

using content::JsonNode;
using content::JsonPath;
using Kind = content::JsonNode::Kind;

constexpr float kPi = 3.14159265358979f;

// Shared by one parse: it refers to the caller's file name and error list, so both must outlive
// it. The triangle count runs on over all models of the file.
struct Reader {
    const std::string& file;
    std::vector<std::string>& errors;
    /// Triangles made so far, against the library's budget.
    std::size_t triangles = 0;
    bool overBudget = false;

    void error(const JsonPath& at, const std::string& what) {
        errors.push_back(file + ": " + at.pointer() + ": " + what);
    }
    /// A number that is finite as a float: JSON's 1e39 is not, and would make every vertex of
    /// the shape infinite.
    bool number(const JsonNode& j, float& out) {
        // Written as "not within range" so that a NaN, for which every comparison is false, is
        // refused too.
        if (!j.isNumber() || !(std::abs(j.number) <= std::numeric_limits<float>::max()))
            return false;
        out = static_cast<float>(j.number);
        return true;
    }
    /// An integer from `lo` to `hi`.
    static bool integer(const JsonNode& j, int lo, int hi, int& out) {
        // The range is tested before the cast, so narrowing to int loses nothing.
        if (j.kind != Kind::Int || j.hugeInteger || j.integer < lo || j.integer > hi) return false;
        out = static_cast<int>(j.integer);
        return true;
    }
    // On failure `out` may be partly written; callers give up on the shape, part or clip then.
    bool vec3(const JsonNode& j, const JsonPath& at, Vec3& out) {
        if (j.kind != Kind::Array || j.items.size() != 3 || !number(j.items[0], out.x) ||
            !number(j.items[1], out.y) || !number(j.items[2], out.z)) {
            error(at, "expected [x, y, z] of finite numbers");
            return false;
        }
        return true;
    }
    // Takes a pointer so that a missing colour, passed as null, gets the same message as a
    // malformed one.
    bool color(const JsonNode* j, const JsonPath& at, Vec3& out) {
        if (j && j->kind == Kind::String) {
            const std::string& s = j->text;
            unsigned v = 0;
            // The digits are checked first because sscanf's %x alone would also take a sign,
            // blanks or a 0x prefix. "#ff8000" gives 255, 128, 0 and so about (1, 0.502, 0).
            if (s.size() == 7 && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos &&
                std::sscanf(s.c_str() + 1, "%6x", &v) == 1) {
                out =
                    Vec3(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f);
                return true;
            }
        }
        error(at, "expected a colour \"#rrggbb\"");
        return false;
    }
};

// parse skips such keys at the top level, among the materials and among the models; inside a shape
// addShape refuses them as unknown.
bool isComment(std::string_view key) {
    return key.rfind("//", 0) == 0;
}

/// Adds a triangle, turned so its face points away from `centre` (every shape is convex).
void triangle(std::vector<MeshVertex>& out, const Vec3& centre, Vec3 a, Vec3 b, Vec3 c,
              std::uint8_t slot) {
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // The length is twice the triangle's area; one with next to none has no direction and is left
    // out before the division.
    if (len < 1e-9f) return;
    n /= len;
    // A normal pointing towards the centre means the corners run the wrong way round, so two are
    // swapped. The shape builders below can therefore list corners in either direction.
    if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    // Corners are not shared between triangles: each carries its own face's normal, which gives
    // flat shading.
    out.push_back({a, n, slot});
    out.push_back({b, n, slot});
    out.push_back({c, n, slot});
}

/// Shapes in a unit cell: x, y, z from -0.5 to 0.5, later scaled by the shape's size.
void unitBox(std::vector<Vec3>& tri) {
    const Vec3 p[8] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                       {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    const int f[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                         {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    // Each face lists its corners around the edge and is cut along the diagonal from the first to
    // the third, which makes 12 triangles.
    for (const auto& q : f) {
        tri.insert(tri.end(), {p[q[0]], p[q[1]], p[q[2]], p[q[0]], p[q[2]], p[q[3]]});
    }
}

/// A prism of `sides` about the y axis; `top` scales the upper ring (0 makes a cone).
void unitCylinder(std::vector<Vec3>& tri, int sides, float top) {
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * i / sides, a1 = 2.0f * kPi * (i + 1) / sides;
        const Vec3 b0(0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0));
        const Vec3 b1(0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1));
        // A `top` above 1 is allowed and makes the upper ring the wider one.
        const Vec3 t0(b0.x * top, 0.5f, b0.z * top), t1(b1.x * top, 0.5f, b1.z * top);
        tri.insert(tri.end(), {b0, b1, t1});
        // With `top` 0 the upper ring shrinks to a point, so this half of the wall and the lid
        // below would have no area. Eight sides make 32 triangles with a lid and 16 as a cone.
        if (top > 0.0f) tri.insert(tri.end(), {b0, t1, t0});
        tri.insert(tri.end(), {Vec3(0, -0.5f, 0), b0, b1});
        if (top > 0.0f) tri.insert(tri.end(), {Vec3(0, 0.5f, 0), t0, t1});
    }
}

/// A ball of `sides` around and sides / 2 rings.
void unitSphere(std::vector<Vec3>& tri, int sides) {
    // At least two rings, since one would join pole to pole with nothing between: 3 sides would
    // give 3 / 2 = 1.
    const int rings = std::max(2, sides / 2);
    auto at = [&](int ring, int i) {
        const float phi = kPi * ring / rings, th = 2.0f * kPi * i / sides;
        return Vec3(0.5f * std::sin(phi) * std::cos(th), 0.5f * std::cos(phi),
                    0.5f * std::sin(phi) * std::sin(th));
    };
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < sides; ++i) {
            const Vec3 a = at(r, i), b = at(r, i + 1), c = at(r + 1, i + 1), d = at(r + 1, i);
            // At the top pole a and b are the same point, and at the bottom one c and d are, so
            // each end ring needs one triangle a side. Eight sides have 4 rings and make 8 * (2 *
            // 4 - 2) = 48 triangles.
            if (r > 0) tri.insert(tri.end(), {a, b, c});
            if (r < rings - 1) tri.insert(tri.end(), {a, c, d});
        }
}

/// A wedge: a roof ridge along z at the top, the full width at the bottom.
void unitWedge(std::vector<Vec3>& tri) {
    const Vec3 l0(-.5f, -.5f, -.5f), r0(.5f, -.5f, -.5f), t0(0, .5f, -.5f);
    const Vec3 l1(-.5f, -.5f, .5f), r1(.5f, -.5f, .5f), t1(0, .5f, .5f);
    // The two triangular ends; the base and the two slopes follow, two triangles each, 8 in all.
    tri.insert(tri.end(), {l0, r0, t0, l1, r1, t1});
    tri.insert(tri.end(), {l0, r0, r1, l0, r1, l1});
    tri.insert(tri.end(), {l0, t0, t1, l0, t1, l1});
    tri.insert(tri.end(), {r0, t0, t1, r0, t1, r1});
}

/// The triangles a shape makes at most, known before any is made.
std::size_t shapeTriangles(std::string_view kind, int sides, float top) {
    // These numbers have to follow the builders above. Zero comes out only for an unknown kind, as
    // `sides` is at least 3 and a ball has at least two rings; addShape relies on that.
    if (kind == "box") return 12;
    if (kind == "wedge") return 8;
    const auto n = static_cast<std::size_t>(sides);
    if (kind == "cone" || (kind == "cylinder" && top <= 0.0f)) return 2 * n;
    if (kind == "cylinder") return 4 * n;
    if (kind == "sphere") return 2 * n * static_cast<std::size_t>(std::max(2, sides / 2) - 1);
    return 0;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Checks keys and values first, then the kind and the triangle budget, and only then builds.
// Vertices are appended to `out`, which may already hold the part's earlier shapes. After a
// failure it may keep some of this shape's, which does no harm because parse drops the whole
// model.
bool addShape(Reader& r, const JsonNode& s, const JsonPath& at, int slotCount,
              std::vector<MeshVertex>& out) {
    if (s.kind != Kind::Object) {
        r.error(at, "expected a shape object");
        return false;
    }
    static constexpr std::string_view kKeys[] = {"shape", "size",  "position", "rotation",
                                                 "slot",  "sides", "top"};
    for (const std::string& key : s.keys)
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
            r.error(at.child(key), "unknown key");
            return false;
        }
    const JsonNode* shapeJ = s.member("shape");
    // A missing or non-text shape becomes an empty kind, which the count below reports as unknown.
    const std::string kind = shapeJ && shapeJ->kind == Kind::String ? shapeJ->text : std::string();
    Vec3 size(1.0f), position(0.0f), rotation(0.0f);
    if (const JsonNode* j = s.member("size"); j && !r.vec3(*j, at.child("size"), size))
        return false;
    if (const JsonNode* j = s.member("position"); j && !r.vec3(*j, at.child("position"), position))
        return false;
    if (const JsonNode* j = s.member("rotation"); j && !r.vec3(*j, at.child("rotation"), rotation))
        return false;
    // Used when the keys are absent: the first slot, eight sides and, below, straight walls.
    int slot = 0, sides = 8;
    float top = 1.0f;
    if (const JsonNode* j = s.member("slot"); j && !Reader::integer(*j, 0, slotCount - 1, slot)) {
        r.error(at.child("slot"), "expected a slot index below " + std::to_string(slotCount));
        return false;
    }
    if (const JsonNode* j = s.member("sides"); j && !Reader::integer(*j, 3, 48, sides)) {
        r.error(at.child("sides"), "expected an integer from 3 to 48");
        return false;
    }
    if (const JsonNode* j = s.member("top"); j && (!r.number(*j, top) || top < 0.0f)) {
        r.error(at.child("top"), "expected a finite number, 0 or more");
        return false;
    }
    const std::size_t count = shapeTriangles(kind, sides, top);
    if (count == 0) {
        r.error(at.child("shape"), "expected box, cylinder, cone, sphere or wedge, not \"" +
                                       content::printable(kind.substr(0, 40)) + "\"");
        return false;
    }
    // Counted before the triangles are made, so a file of a hundred thousand balls is refused
    // rather than filling the memory.
    if (r.triangles + count > kMaxModelTriangles) {
        r.error(at, "the models would have more than " + std::to_string(kMaxModelTriangles) +
                        " triangles, the most the game draws from one models file");
        r.overBudget = true;
        return false;
    }
    // The count is a ceiling, since triangle() may still leave out some without area.
    r.triangles += count;
    std::vector<Vec3> tri;
    if (kind == "box")
        unitBox(tri);
    else if (kind == "cylinder")
        unitCylinder(tri, sides, top);
    else if (kind == "cone")
        unitCylinder(tri, sides, 0.0f);
    else if (kind == "sphere")
        unitSphere(tri, sides);
    else
        unitWedge(tri);
    const Quat q = eulerToQuat(rotation);
    const auto slotIndex = static_cast<std::uint8_t>(slot);
    // Where this shape's vertices begin, so the range check below looks at them alone.
    const std::size_t first = out.size();
    // The cell's centre, moved like its corners, tells outside from inside.
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        // Size acts along the shape's own axes, before the turn and the move. The reference point
        // only has to lie inside: a cone's centroid is at -0.25 and a wedge's near -0.17, and -0.2
        // is within both, as it is within a cylinder. A negative size mirrors the corners and this
        // point alike, so faces still turn outwards.
        Vec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = position + q * (tri[i + k] * size);
        // Cones and wedges are not symmetric about their cell's centre: judge from the
        // centroid of the shape's volume, which lies inside for every convex shape here.
        triangle(
            out,
            position +
                q * (Vec3(0.0f, kind == "box" || kind == "sphere" ? 0.0f : -0.2f, 0.0f) * size),
            p[0], p[1], p[2], slotIndex);
    }
    // Finite numbers can still multiply past a float's range; such a shape would draw nothing.
    for (std::size_t i = first; i < out.size(); ++i)
        if (!finite(out[i].position) || !finite(out[i].normal)) {
            r.error(at, "the shape's corners are beyond the range of a float (size " +
                            std::to_string(size.x) + ", " + std::to_string(size.y) + ", " +
                            std::to_string(size.z) + ")");
            return false;
        }
    return true;
}

// Runs after the parts are read, since tracks name parts and are stored by index. It stops at the
// first error, leaving the model half filled for parse to drop.
bool readClips(Reader& r, const JsonNode& clips, const JsonPath& at, Model& model) {
    if (clips.kind != Kind::Object) {
        r.error(at, "expected an object of clips");
        return false;
    }
    for (std::size_t c = 0; c < clips.keys.size(); ++c) {
        const JsonPath cp = at.child(clips.keys[c]);
        const JsonNode& clipJ = clips.items[c];
        if (clipJ.kind != Kind::Object) {
            r.error(cp, "expected an object of part tracks");
            return false;
        }
        ModelClip clip;
        for (std::size_t t = 0; t < clipJ.keys.size(); ++t) {
            const std::string& partName = clipJ.keys[t];
            const JsonNode& track = clipJ.items[t];
            const JsonPath tp = cp.child(partName);
            const int part = model.partIndex(partName);
            if (part < 0) {
                r.error(tp, "no part \"" + content::printable(partName) + "\" in this model");
                return false;
            }
            if (track.kind != Kind::Array || track.items.empty()) {
                r.error(tp, "expected keys [[at, [x, y, z]], ...]");
                return false;
            }
            std::vector<PartKey> keys;
            for (std::size_t k = 0; k < track.items.size(); ++k) {
                const JsonNode& key = track.items[k];
                const JsonPath kp = tp.child(k);
                Vec3 euler(0.0f);
                float when = 0.0f;
                // Times may repeat but not go back. Keys at 0, 0.5, 0.5 and 1 make a jump: at 0.5
                // sampleTrack still gives the first of the pair, and just after it blends on from
                // the second.
                if (key.kind != Kind::Array || key.items.size() != 2 ||
                    !r.number(key.items[0], when) || when < 0.0f || when > 1.0f ||
                    (!keys.empty() && when < keys.back().at)) {
                    r.error(kp, "expected [at, [x, y, z]] with at from 0 to 1, in order");
                    return false;
                }
                if (!r.vec3(key.items[1], kp.child(std::size_t{1}), euler)) return false;
                keys.push_back({when, eulerToQuat(euler)});
            }
            clip.tracks.emplace_back(part, std::move(keys));
        }
        model.clips[clips.keys[c]] = std::move(clip);
    }
    return true;
}

} // namespace

Quat sampleTrack(const std::vector<PartKey>& keys, float phase) {
    if (keys.empty()) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    // Outside its keys a track holds the nearest one; it does not wrap from the last to the first.
    if (phase <= keys.front().at) return keys.front().rotation;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (phase <= keys[i].at) {
            const float span = keys[i].at - keys[i - 1].at;
            // With keys at 0.2 and 0.6, a phase of 0.3 gives t = 0.1 / 0.4 = 0.25.
            const float t = span > 0.0f ? (phase - keys[i - 1].at) / span : 1.0f;
            // slerp takes the shorter way round, so a turn of more than 180 degrees needs keys in
            // between.
            return glm::slerp(keys[i - 1].rotation, keys[i].rotation, t);
        }
    return keys.back().rotation;
}

// If two parts share a name the first one is found. During parsing this sees only the parts added
// so far.
int Model::partIndex(std::string_view part) const {
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == part) return static_cast<int>(i);
    return -1;
}

ModelLibrary ModelLibrary::load(const std::filesystem::path& file,
                                std::vector<std::string>& errors) {
    // Messages name the file without its folder.
    const std::string name = file.filename().string();
    std::string problem;
    // The scene files' rules: a regular file (never a pipe or a device) of bounded size.
    const std::optional<std::string> text = content::readContentFile(file, problem);
    if (!text) {
        errors.push_back(name + ": " + problem);
        return {};
    }
    return parse(*text, name, errors);
}

ModelLibrary ModelLibrary::parse(std::string_view text, const std::string& fileName,
                                 std::vector<std::string>& errors) {
    ModelLibrary lib;
    Reader r{fileName, errors};
    content::JsonDoc doc;
    std::string problem;
    if (!content::parseJson(text, doc, problem)) {
        errors.push_back(fileName + ": " + problem);
        return lib;
    }
    const JsonPath root;
    if (doc.root.kind != Kind::Object) {
        r.error(root, "expected an object with \"materials\" and \"models\"");
        return lib;
    }
    // The caller's list may already hold messages, so success is judged by whether it has grown.
    const std::size_t before = errors.size();
    for (std::size_t i = 0; i < doc.root.keys.size(); ++i) {
        const std::string& key = doc.root.keys[i];
        if (key != "materials" && key != "models" && !isComment(key))
            r.error(root.child(key), "unknown key (the file has \"materials\" and \"models\")");
    }
    // Takes the place of an absent section, so the loops below run zero times without a null
    // check. It is static because the pointers refer to it.
    static const JsonNode kEmptyObject = [] {
        JsonNode n;
        n.kind = Kind::Object;
        return n;
    }();
    const JsonNode* mats = doc.root.member("materials");
    if (!mats) mats = &kEmptyObject;
    if (mats->kind != Kind::Object)
        r.error(root.child("materials"), "expected an object of materials");
    const JsonPath matsAt = root.child("materials");
    // A section of the wrong kind was reported above and is stepped over here, so errors in the
    // other section still come out in the same run.
    for (std::size_t i = 0; mats->kind == Kind::Object && i < mats->keys.size(); ++i) {
        const std::string& name = mats->keys[i];
        if (isComment(name)) continue;
        const JsonNode& mj = mats->items[i];
        const JsonPath at = matsAt.child(name);
        Material m;
        // A material is either an object with a colour and an optional glow, or just the colour
        // text, which leaves the glow at its default.
        if (mj.kind == Kind::Object) {
            if (!r.color(mj.member("color"), at.child("color"), m.color)) continue;
            if (const JsonNode* glow = mj.member("glow");
                glow && (!r.number(*glow, m.glow) || m.glow < 0.0f || m.glow > 1.0f)) {
                r.error(at.child("glow"), "expected a number from 0 to 1");
                continue;
            }
        } else if (!r.color(&mj, at, m.color)) {
            continue;
        }
        lib.materials_[name] = m;
    }
    const JsonNode* models = doc.root.member("models");
    if (!models) models = &kEmptyObject;
    if (models->kind != Kind::Object) r.error(root.child("models"), "expected an object of models");
    const JsonPath modelsAt = root.child("models");
    for (std::size_t i = 0; models->kind == Kind::Object && i < models->keys.size(); ++i) {
        if (isComment(models->keys[i])) continue;
        const JsonPath at = modelsAt.child(models->keys[i]);
        const JsonNode& m = models->items[i];
        if (m.kind != Kind::Object) {
            r.error(at, "expected a model object");
            continue;
        }
        Model model;
        model.name = models->keys[i];
        const JsonNode* slots = m.member("slots");
        if (!slots || slots->kind != Kind::Array || slots->items.empty() ||
            slots->items.size() > static_cast<std::size_t>(kMaxMaterialSlots)) {
            r.error(at.child("slots"),
                    "expected 1 to " + std::to_string(kMaxMaterialSlots) + " material names");
            continue;
        }
        // A bad slot name does not end the loop, so all bad names are reported. It does keep the
        // parts from being read, because model.slots is then short and its indices would be off.
        bool ok = true;
        const JsonPath slotsAt = at.child("slots");
        for (std::size_t s = 0; s < slots->items.size(); ++s) {
            const JsonNode& slot = slots->items[s];
            const JsonPath sp = slotsAt.child(s);
            if (slot.kind != Kind::String) {
                r.error(sp, "expected a material name");
                ok = false;
            } else if (!lib.materials_.count(slot.text)) {
                r.error(sp, "no material \"" + content::printable(slot.text) + "\"");
                ok = false;
            } else {
                model.slots.push_back(slot.text);
            }
        }
        const JsonNode* parts = m.member("parts");
        if (!parts || parts->kind != Kind::Array || parts->items.empty()) {
            r.error(at.child("parts"), "expected an array of parts");
            continue;
        }
        const JsonPath partsAt = at.child("parts");
        for (std::size_t p = 0; ok && p < parts->items.size(); ++p) {
            const JsonPath pp = partsAt.child(p);
            const JsonNode& pj = parts->items[p];
            if (pj.kind != Kind::Object) {
                r.error(pp, "expected a part object");
                ok = false;
                break;
            }
            ModelPart part;
            // An unnamed part is called by its position, such as "part2" for the third, and can be
            // used as a parent or in a clip by that name.
            part.name = "part" + std::to_string(p);
            if (const JsonNode* name = pj.member("name")) {
                if (name->kind != Kind::String) {
                    r.error(pp.child("name"), "expected the part's name");
                    ok = false;
                    break;
                }
                part.name = name->text;
            }
            if (const JsonNode* pivot = pj.member("pivot");
                pivot && !r.vec3(*pivot, pp.child("pivot"), part.pivot)) {
                ok = false;
                break;
            }
            if (const JsonNode* parentJ = pj.member("parent")) {
                // Only parts already pushed can be found, so a parent's index is below its child's
                // and no cycle can form. Gatherer::addRenderer depends on this to place all parts
                // in a single pass.
                const int parent =
                    parentJ->kind == Kind::String ? model.partIndex(parentJ->text) : -1;
                if (parent < 0) {
                    r.error(pp.child("parent"), "expected the name of an earlier part");
                    ok = false;
                    break;
                }
                part.parent = parent;
            }
            const JsonNode* shapes = pj.member("shapes");
            if (!shapes || shapes->kind != Kind::Array || shapes->items.empty()) {
                r.error(pp.child("shapes"), "expected an array of shapes");
                ok = false;
                break;
            }
            const JsonPath shapesAt = pp.child("shapes");
            for (std::size_t s = 0; ok && s < shapes->items.size(); ++s)
                ok = addShape(r, shapes->items[s], shapesAt.child(s),
                              static_cast<int>(model.slots.size()), part.vertices);
            // Pushed even if a shape failed; the loop then ends on `ok` and the model is not kept.
            model.parts.push_back(std::move(part));
        }
        if (const JsonNode* clips = m.member("clips"); ok && clips)
            ok = readClips(r, *clips, at.child("clips"), model);
        // Past the budget every later model would say so again: one line is enough.
        if (r.overBudget) break;
        if (!ok) continue;
        // The box covers the parts at rest, before any clip or code turns them. It starts from the
        // first real vertex, so the default bounds do not stretch it towards the origin.
        bool first = true;
        for (const ModelPart& part : model.parts)
            for (const MeshVertex& v : part.vertices) {
                model.boundsMin = first ? v.position : glm::min(model.boundsMin, v.position);
                model.boundsMax = first ? v.position : glm::max(model.boundsMax, v.position);
                first = false;
            }
        lib.models_[model.name] = std::move(model);
    }
    // One mistake anywhere, in a material too, empties the models, so a half-read file is not
    // drawn. The materials read so far stay.
    if (errors.size() != before) lib.models_.clear();
    return lib;
}

// The pointer leads into the library's own storage, so it lasts no longer than the library; an
// unknown name gives null. PartTable recognises models by this same address.
const Model* ModelLibrary::find(std::string_view name) const {
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : &it->second;
}

const Material* ModelLibrary::material(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

} // namespace engine
