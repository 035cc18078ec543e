#include "engine/render/model.h"

#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

namespace {

using json = nlohmann::json;

constexpr float kPi = 3.14159265358979f;

struct Reader {
    const std::string& file;
    std::vector<std::string>& errors;
    void error(const std::string& pointer, const std::string& what) {
        errors.push_back(file + ": " + pointer + ": " + what);
    }
    bool vec3(const json& j, const std::string& ptr, Vec3& out) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
            !j[2].is_number()) {
            error(ptr, "expected [x, y, z]");
            return false;
        }
        out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
        return true;
    }
    bool color(const json& j, const std::string& ptr, Vec3& out) {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            unsigned v = 0;
            if (s.size() == 7 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%6x", &v) == 1 &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                out =
                    Vec3(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f);
                return true;
            }
        }
        error(ptr, "expected a colour \"#rrggbb\"");
        return false;
    }
};

/// Adds a triangle, turned so its face points away from `centre` (every shape is convex).
void triangle(std::vector<MeshVertex>& out, const Vec3& centre, Vec3 a, Vec3 b, Vec3 c,
              std::uint8_t slot) {
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    if (len < 1e-9f) return;
    n /= len;
    if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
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
        const Vec3 t0(b0.x * top, 0.5f, b0.z * top), t1(b1.x * top, 0.5f, b1.z * top);
        tri.insert(tri.end(), {b0, b1, t1});
        if (top > 0.0f) tri.insert(tri.end(), {b0, t1, t0});
        tri.insert(tri.end(), {Vec3(0, -0.5f, 0), b0, b1});
        if (top > 0.0f) tri.insert(tri.end(), {Vec3(0, 0.5f, 0), t0, t1});
    }
}

/// A ball of `sides` around and sides / 2 rings.
void unitSphere(std::vector<Vec3>& tri, int sides) {
    const int rings = std::max(2, sides / 2);
    auto at = [&](int ring, int i) {
        const float phi = kPi * ring / rings, th = 2.0f * kPi * i / sides;
        return Vec3(0.5f * std::sin(phi) * std::cos(th), 0.5f * std::cos(phi),
                    0.5f * std::sin(phi) * std::sin(th));
    };
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < sides; ++i) {
            const Vec3 a = at(r, i), b = at(r, i + 1), c = at(r + 1, i + 1), d = at(r + 1, i);
            if (r > 0) tri.insert(tri.end(), {a, b, c});
            if (r < rings - 1) tri.insert(tri.end(), {a, c, d});
        }
}

/// A wedge: a roof ridge along z at the top, the full width at the bottom.
void unitWedge(std::vector<Vec3>& tri) {
    const Vec3 l0(-.5f, -.5f, -.5f), r0(.5f, -.5f, -.5f), t0(0, .5f, -.5f);
    const Vec3 l1(-.5f, -.5f, .5f), r1(.5f, -.5f, .5f), t1(0, .5f, .5f);
    tri.insert(tri.end(), {l0, r0, t0, l1, r1, t1});
    tri.insert(tri.end(), {l0, r0, r1, l0, r1, l1});
    tri.insert(tri.end(), {l0, t0, t1, l0, t1, l1});
    tri.insert(tri.end(), {r0, t0, t1, r0, t1, r1});
}

bool addShape(Reader& r, const json& s, const std::string& ptr, int slotCount,
              std::vector<MeshVertex>& out) {
    if (!s.is_object()) {
        r.error(ptr, "expected a shape object");
        return false;
    }
    static const char* const kKeys[] = {"shape", "size",  "position", "rotation",
                                        "slot",  "sides", "top"};
    for (auto it = s.begin(); it != s.end(); ++it)
        if (std::find_if(std::begin(kKeys), std::end(kKeys),
                         [&](const char* k) { return it.key() == k; }) == std::end(kKeys)) {
            r.error(ptr + "/" + it.key(), "unknown key");
            return false;
        }
    const std::string kind = s.value("shape", std::string());
    Vec3 size(1.0f), position(0.0f), rotation(0.0f);
    if (s.contains("size") && !r.vec3(s["size"], ptr + "/size", size)) return false;
    if (s.contains("position") && !r.vec3(s["position"], ptr + "/position", position)) return false;
    if (s.contains("rotation") && !r.vec3(s["rotation"], ptr + "/rotation", rotation)) return false;
    const json slotJ = s.value("slot", json(0));
    if (!slotJ.is_number_integer() || slotJ.get<int>() < 0 || slotJ.get<int>() >= slotCount) {
        r.error(ptr + "/slot", "expected a slot index below " + std::to_string(slotCount));
        return false;
    }
    const json sidesJ = s.value("sides", json(8));
    if (!sidesJ.is_number_integer() || sidesJ.get<int>() < 3 || sidesJ.get<int>() > 48) {
        r.error(ptr + "/sides", "expected an integer from 3 to 48");
        return false;
    }
    const json topJ = s.value("top", json(1.0));
    if (!topJ.is_number() || topJ.get<float>() < 0.0f) {
        r.error(ptr + "/top", "expected a number, 0 or more");
        return false;
    }
    std::vector<Vec3> tri;
    if (kind == "box")
        unitBox(tri);
    else if (kind == "cylinder")
        unitCylinder(tri, sidesJ.get<int>(), topJ.get<float>());
    else if (kind == "cone")
        unitCylinder(tri, sidesJ.get<int>(), 0.0f);
    else if (kind == "sphere")
        unitSphere(tri, sidesJ.get<int>());
    else if (kind == "wedge")
        unitWedge(tri);
    else {
        r.error(ptr + "/shape",
                "expected box, cylinder, cone, sphere or wedge, not \"" + kind + "\"");
        return false;
    }
    const Quat q = eulerToQuat(rotation);
    const auto slot = static_cast<std::uint8_t>(slotJ.get<int>());
    // The cell's centre, moved like its corners, tells outside from inside.
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = position + q * (tri[i + k] * size);
        // Cones and wedges are not symmetric about their cell's centre: judge from the
        // centroid of the shape's volume, which lies inside for every convex shape here.
        triangle(
            out,
            position +
                q * (Vec3(0.0f, kind == "box" || kind == "sphere" ? 0.0f : -0.2f, 0.0f) * size),
            p[0], p[1], p[2], slot);
    }
    return true;
}

bool readClips(Reader& r, const json& clips, const std::string& ptr, Model& model) {
    if (!clips.is_object()) {
        r.error(ptr, "expected an object of clips");
        return false;
    }
    for (auto c = clips.begin(); c != clips.end(); ++c) {
        const std::string cp = ptr + "/" + c.key();
        if (!c->is_object()) {
            r.error(cp, "expected an object of part tracks");
            return false;
        }
        ModelClip clip;
        for (auto t = c->begin(); t != c->end(); ++t) {
            const std::string tp = cp + "/" + t.key();
            const int part = model.partIndex(t.key());
            if (part < 0) {
                r.error(tp, "no part \"" + t.key() + "\" in this model");
                return false;
            }
            if (!t->is_array() || t->empty()) {
                r.error(tp, "expected keys [[at, [x, y, z]], ...]");
                return false;
            }
            std::vector<PartKey> keys;
            for (std::size_t k = 0; k < t->size(); ++k) {
                const json& key = (*t)[k];
                const std::string kp = tp + "/" + std::to_string(k);
                Vec3 euler(0.0f);
                if (!key.is_array() || key.size() != 2 || !key[0].is_number() ||
                    key[0].get<float>() < 0.0f || key[0].get<float>() > 1.0f ||
                    (!keys.empty() && key[0].get<float>() < keys.back().at)) {
                    r.error(kp, "expected [at, [x, y, z]] with at from 0 to 1, in order");
                    return false;
                }
                if (!r.vec3(key[1], kp + "/1", euler)) return false;
                keys.push_back({key[0].get<float>(), eulerToQuat(euler)});
            }
            clip.tracks.emplace_back(part, std::move(keys));
        }
        model.clips[c.key()] = std::move(clip);
    }
    return true;
}

} // namespace

Quat sampleTrack(const std::vector<PartKey>& keys, float phase) {
    if (keys.empty()) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    if (phase <= keys.front().at) return keys.front().rotation;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (phase <= keys[i].at) {
            const float span = keys[i].at - keys[i - 1].at;
            const float t = span > 0.0f ? (phase - keys[i - 1].at) / span : 1.0f;
            return glm::slerp(keys[i - 1].rotation, keys[i].rotation, t);
        }
    return keys.back().rotation;
}

int Model::partIndex(std::string_view part) const {
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == part) return static_cast<int>(i);
    return -1;
}

ModelLibrary ModelLibrary::load(const std::filesystem::path& file,
                                std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    const std::string name = file.filename().string();
    if (!in) {
        errors.push_back(name + ": cannot be read");
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), name, errors);
}

ModelLibrary ModelLibrary::parse(std::string_view text, const std::string& fileName,
                                 std::vector<std::string>& errors) {
    ModelLibrary lib;
    Reader r{fileName, errors};
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        r.error("", "not a valid JSON object");
        return lib;
    }
    const std::size_t before = errors.size();
    const json& mats = doc.value("materials", json::object());
    if (!mats.is_object()) r.error("/materials", "expected an object of materials");
    for (auto it = mats.begin(); mats.is_object() && it != mats.end(); ++it) {
        if (it.key().rfind("//", 0) == 0) continue;
        const std::string ptr = "/materials/" + it.key();
        Material m;
        if (it->is_object()) {
            if (!r.color(it->value("color", json()), ptr + "/color", m.color)) continue;
            const json glow = it->value("glow", json(0.0));
            if (!glow.is_number() || glow.get<float>() < 0.0f || glow.get<float>() > 1.0f) {
                r.error(ptr + "/glow", "expected a number from 0 to 1");
                continue;
            }
            m.glow = glow.get<float>();
        } else if (!r.color(*it, ptr, m.color)) {
            continue;
        }
        lib.materials_[it.key()] = m;
    }
    const json& models = doc.value("models", json::object());
    if (!models.is_object()) r.error("/models", "expected an object of models");
    for (auto it = models.begin(); models.is_object() && it != models.end(); ++it) {
        if (it.key().rfind("//", 0) == 0) continue;
        const std::string ptr = "/models/" + it.key();
        const json& m = *it;
        Model model;
        model.name = it.key();
        const json& slots = m.value("slots", json());
        if (!slots.is_array() || slots.empty() ||
            slots.size() > static_cast<std::size_t>(kMaxMaterialSlots)) {
            r.error(ptr + "/slots",
                    "expected 1 to " + std::to_string(kMaxMaterialSlots) + " material names");
            continue;
        }
        bool ok = true;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::string sp = ptr + "/slots/" + std::to_string(i);
            if (!slots[i].is_string()) {
                r.error(sp, "expected a material name");
                ok = false;
            } else if (!lib.materials_.count(slots[i].get<std::string>())) {
                r.error(sp, "no material \"" + slots[i].get<std::string>() + "\"");
                ok = false;
            } else {
                model.slots.push_back(slots[i].get<std::string>());
            }
        }
        const json& parts = m.value("parts", json());
        if (!parts.is_array() || parts.empty()) {
            r.error(ptr + "/parts", "expected an array of parts");
            continue;
        }
        for (std::size_t p = 0; ok && p < parts.size(); ++p) {
            const std::string pp = ptr + "/parts/" + std::to_string(p);
            const json& pj = parts[p];
            ModelPart part;
            part.name = pj.value("name", std::string("part") + std::to_string(p));
            if (pj.contains("pivot") && !r.vec3(pj["pivot"], pp + "/pivot", part.pivot)) {
                ok = false;
                break;
            }
            if (pj.contains("parent")) {
                const int parent = pj["parent"].is_string()
                                       ? model.partIndex(pj["parent"].get<std::string>())
                                       : -1;
                if (parent < 0) {
                    r.error(pp + "/parent", "expected the name of an earlier part");
                    ok = false;
                    break;
                }
                part.parent = parent;
            }
            const json& shapes = pj.value("shapes", json());
            if (!shapes.is_array() || shapes.empty()) {
                r.error(pp + "/shapes", "expected an array of shapes");
                ok = false;
                break;
            }
            for (std::size_t s = 0; ok && s < shapes.size(); ++s)
                ok = addShape(r, shapes[s], pp + "/shapes/" + std::to_string(s),
                              static_cast<int>(model.slots.size()), part.vertices);
            model.parts.push_back(std::move(part));
        }
        if (ok && m.contains("clips")) ok = readClips(r, m["clips"], ptr + "/clips", model);
        if (!ok) continue;
        bool first = true;
        for (const ModelPart& part : model.parts)
            for (const MeshVertex& v : part.vertices) {
                model.boundsMin = first ? v.position : glm::min(model.boundsMin, v.position);
                model.boundsMax = first ? v.position : glm::max(model.boundsMax, v.position);
                first = false;
            }
        lib.models_[model.name] = std::move(model);
    }
    if (errors.size() != before) lib.models_.clear();
    return lib;
}

const Model* ModelLibrary::find(std::string_view name) const {
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : &it->second;
}

const Material* ModelLibrary::material(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

} // namespace engine
